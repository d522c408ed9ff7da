// The app's base64 reader against Qt's strict one, over texts that are and
// are not base64.

#include "platform/Base64.h"
#include "platform/Picture.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace Tavelo::Testing {
namespace {

TEST(Base64Test, DecodesAsQtDoesWhateverTheText) {
    // The fixed seed gives the same byte arrays in each run, so a failing text can be reproduced.
    QRandomGenerator random(3);
    QList<QByteArray> texts = {
        "",     "=",    "==",   "====",     "QQ",           "QQ=",
        "QQ==", "QUI=", "QUJD", "QUJD\n",   "QU JD",        "QU=D",
        "Q===", "QR==", "-_-_", "QUJD====", "QUJDRA==QUJD", "\xff\xfe\xfd\xfc"};
    for (int length = 0; length < 12; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (auto& byte : bytes)
            byte = char(random.generate());
        // Lengths 0 to 11 reach each remainder modulo 3 and so each padding case: 4 bytes encode
        // to 8 characters ending in "==", or to 6 once the padding is left off.
        texts << bytes.toBase64() << bytes.toBase64(QByteArray::OmitTrailingEquals);
    }
    texts << Picture(64, 48, Qt::darkMagenta).encodePng().toBase64();
    for (const QByteArray& text : texts) {
        const auto qt =
            QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        const auto decoded =
            Base64::decode(std::string_view(text.constData(), std::size_t(text.size())));
        // The verdicts must agree before the bytes are compared. A refused text has no value and
        // is compared as an empty array.
        ASSERT_EQ(decoded.has_value(), bool(qt)) << text.toStdString();
        EXPECT_EQ(decoded.value_or(QByteArray()), qt.decoded) << text.toStdString();
    }
}

} // namespace
} // namespace Tavelo::Testing
