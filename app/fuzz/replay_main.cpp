// The fuzz target's input function over files and folders of files, as
// libFuzzer replays a corpus, for builds without libFuzzer.

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// False means only that the file could not be opened. An input that breaks the target ends the
// whole process by a crash or abort, so its return value is not looked at.
bool replay(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           std::size_t(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QStringList files;
        // A folder contributes its own files, without subfolders, sorted by name so that the order
        // of replay is repeatable.
        if (QFileInfo(path).isDir())
            for (const QString& name : QDir(path).entryList(QDir::Files, QDir::Name))
                files << QDir(path).filePath(name);
        else
            files << path;
        for (const QString& file : files) {
            // The first unreadable file ends the run with a failure; the remaining ones are not
            // tried.
            if (!replay(file))
                return 1;
            ++inputs;
        }
    }
    std::printf("%d inputs read\n", inputs);
    // Without a single input the exit code is 1, so an empty folder or a missing argument cannot
    // pass as a successful replay.
    return inputs > 0 ? 0 : 1;
}
