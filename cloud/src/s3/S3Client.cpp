/*
 * Stores, reads and removes objects in an S3 bucket over signed HTTP requests. The public
 * operations build a Call and hand it to send, which signs it, exchanges it and retries passing
 * failures with growing pauses. put sends small bodies in one request and passes larger ones to
 * putInParts, which holds roughly one part in memory at a time. send returns refused replies to
 * its caller, which decides what the status means; failures leave as StoreFailure.
 */
#include "s3/S3Client.h"

#include "mureva/common/HostPort.h"

#include <random>
#include <thread>
#include <time.h>

namespace tavelo::s3 {

namespace {

std::string currentAmzDate() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The format yields 16 characters, eight digits, "T", six digits and "Z", plus the terminator.
    // The time is UTC, as the signature scheme requires.
    char text[17];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Decodes in a single pass, so "&amp;lt;" becomes the text "&lt;" and is not decoded again to "<".
// Unknown entities are copied as they stand.
std::string unescapeXml(std::string_view text) {
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool replaced = false;
        for (const auto& [entity, c] : entities)
            if (text.substr(i).starts_with(entity)) {
                out += c;
                // One less than the entity's length, because the loop's own increment takes the
                // last step.
                i += entity.size() - 1;
                replaced = true;
                break;
            }
        if (!replaced)
            out += text[i];
    }
    return out;
}

// The text of the first <tag> element; the replies read here are flat enough.
std::string xmlValue(std::string_view xml, std::string_view tag) {
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    std::size_t start = xml.find(open);
    // A missing or unclosed element gives an empty string, which callers read as "not reported".
    if (start == std::string_view::npos)
        return {};
    start += open.size();
    std::size_t end = xml.find(close, start);
    return end == std::string_view::npos ? std::string()
                                         : unescapeXml(xml.substr(start, end - start));
}

// A reply worth another try: the service is busy or failed for a moment.
bool retryable(const ExchangeReply& reply) {
    if (reply.status >= 500 || reply.status == 429)
        return true;
    // Some passing failures come with a 4xx status, such as RequestTimeout with 400, so the status
    // alone does not settle it.
    const std::string code = xmlValue(reply.body, "Code");
    return code == "SlowDown" || code == "RequestTimeout" || code == "Throttling" ||
           code == "InternalError";
}

// Some operations answer 200 and report their failure in the body.
bool failedInBody(const ExchangeReply& reply) {
    return reply.status / 100 == 2 && reply.body.find("<Error>") != std::string::npos;
}

// Gives for example "HTTP 404 NoSuchKey: no such key", or just "HTTP 500" when the body names
// neither code nor message, as after a HEAD.
std::string describe(const ExchangeReply& reply) {
    std::string code = xmlValue(reply.body, "Code");
    std::string message = xmlValue(reply.body, "Message");
    std::string text = "HTTP " + std::to_string(reply.status);
    if (!code.empty())
        text += " " + code;
    if (!message.empty())
        text += ": " + message;
    return text;
}

// Builds the exception without throwing it; callers write "throw failure(...)". A 403 gets its own
// wording, to point at the credentials rather than the object.
StoreFailure failure(const std::string& what, const ExchangeReply& reply) {
    if (reply.status == 403)
        return StoreFailure(what + ": the object store refused the credentials (" +
                            describe(reply) + ")");
    return StoreFailure(what + ": " + describe(reply));
}

void pause(std::chrono::milliseconds first, int attempt) {
    thread_local std::minstd_rand random{std::random_device{}()};
    // Doubles with each attempt up to 1024 times the first delay. With 200 ms and attempt 3, full
    // is 1600 ms and the sleep lasts between 800 and 1600 ms.
    const auto full = first * (1 << std::min(attempt, 10));
    // Half of the pause fixed, half drawn, so that many clients spread out.
    const auto drawn = std::uniform_int_distribution<long long>(0, full.count() / 2)(random);
    std::this_thread::sleep_for(full / 2 + std::chrono::milliseconds(drawn));
}

} // namespace

// For bucket "b", key "a" and endpoint "h" on port 9000, the path style gives host "h:9000" and
// path "/b/a", the virtual-hosted style "b.h:9000" and "/a". An empty key addresses the bucket
// itself.
Address addressOf(const S3Settings& settings, std::string_view key) {
    const Endpoint& endpoint = settings.endpoint;
    const bool defaultPort = endpoint.port == (endpoint.tls ? "443" : "80");
    std::string host =
        mureva::common::bracketedHost(endpoint.host) + (defaultPort ? "" : ":" + endpoint.port);
    const std::string encodedKey = uriEncode(key, true);
    if (settings.virtualHosted)
        return {settings.bucket + "." + host, "/" + encodedKey};
    return {host, "/" + settings.bucket + (key.empty() ? "" : "/" + encodedKey)};
}

S3Client::S3Client(S3Settings settings, std::function<std::string()> amzDateNow)
    : settings_(std::move(settings))
    , amzDateNow_(amzDateNow ? std::move(amzDateNow) : currentAmzDate) {}

ExchangeReply S3Client::send(const Call& call, const BodySink& sink) {
    const Address address = addressOf(settings_, call.key);
    Endpoint endpoint = settings_.endpoint;
    // The connection has to go to the same bucket host that address.host names in the signed Host
    // header.
    if (settings_.virtualHosted)
        endpoint.host = settings_.bucket + "." + endpoint.host;
    // Computed once before the loop, since the body is the same on each attempt.
    const std::string payloadHash = sha256Hex(call.body);
    const std::string query = canonicalQuery(call.query);
    const std::string target = address.path + (query.empty() ? "" : "?" + query);
    // A download cut short starts again from its first byte (an object name is
    // never reused for other bytes), and the sink skips what it already had.
    std::size_t delivered = 0;
    std::size_t position = 0;
    const BodySink resumed = [&](std::string_view piece) {
        // seen is the part of this piece that an earlier attempt already delivered. After 1000
        // delivered bytes, a new attempt's first 600-byte piece is skipped whole; the next has 400
        // bytes seen, so its last 200 go to the sink and delivered becomes 1200.
        const std::size_t seen = std::min(piece.size(), delivered - std::min(delivered, position));
        position += piece.size();
        if (seen < piece.size()) {
            sink(piece.substr(seen));
            delivered += piece.size() - seen;
        }
    };
    for (int attempt = 0;; ++attempt) {
        position = 0;
        // Taken anew for each attempt: the signature covers the date, and the service refuses a
        // request whose date is too old.
        const std::string amzDate = amzDateNow_();
        RequestToSign request{call.method, address.path, call.query, call.headers, payloadHash};
        request.headers.emplace_back("host", address.host);
        request.headers.emplace_back("x-amz-date", amzDate);
        request.headers.emplace_back("x-amz-content-sha256", payloadHash);
        // The message carries the headers that were signed. The authorization header is added to
        // the message only, since it holds the signature and cannot be part of what is signed.
        Exchange message{call.method, target, request.headers, call.body};
        message.headers.emplace_back(
            "authorization",
            authorization(request, settings_.credentials, amzDate, settings_.region, "s3"));
        const bool lastTry = attempt + 1 >= settings_.attempts;
        try {
            // An absent sink is passed on as absent; resumed would otherwise try to call it.
            ExchangeReply reply =
                exchange(endpoint, message, settings_.timeout, sink ? resumed : BodySink{});
            // The last attempt's reply is returned even when it is an error, so callers must check
            // the status. Only a service that stayed unreachable ends in an exception here.
            if (lastTry || !(retryable(reply) || failedInBody(reply)))
                return reply;
        } catch (const Unreachable& unreachable) {
            if (lastTry)
                throw StoreFailure(call.method + " " + address.path + ": " + unreachable.what());
        }
        pause(settings_.firstRetryDelay, attempt);
    }
}

std::uint64_t S3Client::put(const std::string& key, mureva::common::BodyReader& body) {
    const std::size_t threshold = settings_.multipartThreshold;
    const auto announced = body.announcedSize();
    std::string held;
    // A body of unknown size is treated as small until it proves larger. One announced above the
    // threshold goes straight to parts with held still empty.
    if (!announced || *announced <= threshold) {
        held.reserve(announced.value_or(0));
        // The size is tested before next is called; in the other order, a piece could be taken
        // from the body and lost on the way to putInParts.
        for (std::string_view piece; held.size() <= threshold && !(piece = body.next()).empty();)
            held += piece;
        if (held.size() <= threshold) {
            ExchangeReply reply = send({"PUT", key, {}, {}, held});
            if (reply.status != 200)
                throw failure("storing " + key, reply);
            return held.size();
        }
    }
    return putInParts(key, body, std::move(held));
}

// Parts of partSize bytes, uploaded in order as the body fills them; an
// upload that fails or whose body is cut short is aborted, so the service
// keeps no stray parts.
std::uint64_t S3Client::putInParts(const std::string& key, mureva::common::BodyReader& body,
                                   std::string held) {
    ExchangeReply created = send({"POST", key, {{"uploads", ""}}, {}, {}});
    const std::string uploadId = xmlValue(created.body, "UploadId");
    // Thrown outside the try block: without an upload id there is nothing to abort.
    if (created.status != 200 || uploadId.empty())
        throw failure("starting the upload of " + key, created);
    try {
        std::string manifest = "<CompleteMultipartUpload>";
        std::uint64_t size = 0;
        bool ended = false;
        // Goes on while the body or held has bytes left. With partSize 8 and a 20-byte body, the
        // parts are 8, 8 and 4 bytes.
        for (int number = 1; !ended || !held.empty(); ++number) {
            // held may arrive with more than a full part from put; then nothing is read until it
            // has shrunk below partSize.
            while (!ended && held.size() < settings_.partSize) {
                const std::string_view piece = body.next();
                ended = piece.empty();
                held += piece;
            }
            const std::size_t partBytes = std::min(held.size(), settings_.partSize);
            // A body that ends exactly on a part boundary shows its end only on the next round,
            // which must not send an empty part. Part 1 is sent even when empty, because an upload
            // needs at least one part to be completed.
            if (partBytes == 0 && number > 1)
                break;
            ExchangeReply part =
                send({"PUT",
                      key,
                      {{"partNumber", std::to_string(number)}, {"uploadId", uploadId}},
                      {},
                      std::string_view(held).substr(0, partBytes)});
            const std::string etag = part.header("etag");
            // The etag is needed as much as the status: the manifest must name it for each part,
            // or the upload cannot be completed.
            if (part.status != 200 || etag.empty())
                throw failure("storing part " + std::to_string(number) + " of " + key, part);
            manifest += "<Part><PartNumber>" + std::to_string(number) + "</PartNumber><ETag>" +
                        etag + "</ETag></Part>";
            // Erased only after the part is stored, since the view given to send points into held.
            held.erase(0, partBytes);
            size += partBytes;
        }
        manifest += "</CompleteMultipartUpload>";
        ExchangeReply done = send({"POST",
                                   key,
                                   {{"uploadId", uploadId}},
                                   {{"content-type", "application/xml"}},
                                   manifest});
        // send has already retried a 200 that carries an error; this check catches one that
        // persisted through the last attempt.
        if (done.status != 200 || failedInBody(done))
            throw failure("completing the upload of " + key, done);
        return size;
    } catch (...) {
        try {
            send({"DELETE", key, {{"uploadId", uploadId}}, {}, {}});
        } catch (const StoreFailure&) {
            // The service drops unfinished uploads by its own rules; nothing lies about them.
        }
        // Rethrows the failure that ended the upload; a StoreFailure from the abort does not
        // replace it.
        throw;
    }
}

bool S3Client::get(const std::string& key, const BodySink& sink) {
    ExchangeReply reply = send({"GET", key, {}, {}, {}}, sink);
    // A missing object is a normal answer, but a missing bucket is a setup error and must not look
    // like an absent object.
    if (reply.status == 404 && xmlValue(reply.body, "Code") != "NoSuchBucket")
        return false;
    if (reply.status / 100 != 2)
        throw failure("reading " + key, reply);
    return true;
}

void S3Client::remove(const std::string& key) {
    ExchangeReply reply = send({"DELETE", key, {}, {}, {}});
    // 404 counts as done, so removing an object twice succeeds both times.
    if (reply.status / 100 != 2 && reply.status != 404)
        throw failure("removing " + key, reply);
}

void S3Client::probe() {
    // The empty key addresses the bucket. A HEAD reply has no body to name a code, so the status
    // alone tells a missing bucket from other failures.
    ExchangeReply reply = send({"HEAD", "", {}, {}, {}});
    if (reply.status == 404)
        throw StoreFailure("the bucket " + settings_.bucket + " does not exist");
    if (reply.status != 200)
        throw failure("opening the bucket " + settings_.bucket, reply);
}

} // namespace tavelo::s3
