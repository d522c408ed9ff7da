/*
 * Splits the arguments into plain words and named options, picks a command by its words, and turns
 * the outcome into an exit status. The file mode mask and PGPASSWORD are set for the whole process
 * before a command runs, because files and database connections opened later depend on them.
 * Failures travel as exceptions to one place: a mistyped command prints the usage text and gives
 * 2, another standard exception gives 1. Commands that need the database open their own store, and
 * those that work on files alone do not.
 */
#include "app/CommandLine.h"

#include "DocumentStore.h"
#include "analytics/Analytics.h"
#include "app/CloudServer.h"
#include "auth/Accounts.h"
#include "auth/SigningKeys.h"
#include "config/RemoteConfig.h"
#include "mureva/common/HostPort.h"
#include "mureva/common/Log.h"

#include <fstream>
#include <map>
#include <ostream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>

namespace tavelo::cloud {

namespace {

constexpr const char* usage = R"(usage:
  tavelo-cloud serve --data DIR [--listen ADDRESS:PORT] [--postgres URL] [--public-url URL]
                     [--postgres-password-file FILE]
                     [--log-level debug|info|warning|error] [--generation FILE]
                     [--seed-config FILE] [--max-connections N] [--storage FILE]
                     [--keys DIR]
  tavelo-cloud config set KEY (--value VALUE | --file FILE) --data DIR
  tavelo-cloud config get [KEY] --data DIR
  tavelo-cloud analytics report --data DIR [--postgres URL] [--postgres-password-file FILE]
  tavelo-cloud admin grant EMAIL --data DIR [--postgres URL] [--postgres-password-file FILE]
  tavelo-cloud keys rotate --data DIR [--keys DIR]
The PostgreSQL password comes from PGPASSWORD or the first line of
--postgres-password-file, so it need not be in the URL, which every local user
can read on the command line.
)";

// A mistake in how the command was typed, as opposed to a failure while running it. Its handler
// must stay ahead of the one for std::exception, which would catch it too and drop the usage text.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words keep their order; the options are keyed by name without the leading dashes.
struct Arguments {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;

    // An option left out and one given as an empty string both come back empty. Code that must
    // tell them apart looks in `options` itself, as configCommand does.
    std::string option(const std::string& name) const {
        auto found = options.find(name);
        return found == options.end() ? std::string() : found->second;
    }
    std::string required(const std::string& name) const {
        std::string value = option(name);
        if (value.empty())
            throw UsageError("--" + name + " is required");
        return value;
    }
};

// An argument starting with "--" takes the next one as its value, whatever that looks like, so
// there are no bare flags. `config set k --value v --data d` gives the words config, set, k and
// the options value=v and data=d. When an option is repeated, the last value wins.
Arguments parse(const std::vector<std::string>& args) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].starts_with("--")) {
            if (i + 1 >= args.size())
                throw UsageError(args[i] + " needs a value");
            parsed.options[args[i].substr(2)] = args[i + 1];
            ++i;
        } else {
            parsed.words.push_back(args[i]);
        }
    }
    return parsed;
}

// Options left out keep the defaults of ServeOptions or stay empty, which the server resolves
// itself. Only the data folder is required.
ServeOptions serveOptions(const Arguments& a) {
    ServeOptions options;
    options.dataDir = a.required("data");
    options.postgresUrl = a.option("postgres");
    options.publicUrl = a.option("public-url");
    options.generationSettings = a.option("generation");
    options.seedConfig = a.option("seed-config");
    options.storageSettings = a.option("storage");
    options.keysDir = a.option("keys");
    if (std::string listen = a.option("listen"); !listen.empty()) {
        auto hostPort = mureva::common::splitHostPort(listen);
        if (!hostPort || hostPort->port.empty())
            throw UsageError("--listen takes ADDRESS:PORT ([ADDRESS]:PORT for IPv6)");
        options.address = hostPort->host;
        options.port = (unsigned short)std::stoul(hostPort->port);
    }
    if (std::string cap = a.option("max-connections"); !cap.empty()) {
        // `used` stays 0 when stoul throws, and `cap` is not empty here, so the check below also
        // refuses what the empty catch let through. For "12x" the value is 12 but `used` is 2 of 3
        // characters, so trailing text is refused as well.
        std::size_t used = 0;
        unsigned long value = 0;
        try {
            value = std::stoul(cap, &used);
        } catch (const std::exception&) {
        }
        if (used != cap.size() || value < 1)
            throw UsageError("--max-connections takes a number of at least 1");
        options.maxConnections = value;
    }
    if (std::string level = a.option("log-level"); !level.empty()) {
        mureva::common::LogLevel parsed;
        if (!mureva::common::parseLogLevel(level, parsed))
            throw UsageError("unknown --log-level " + level);
        // Takes effect at once for the whole process, so start-up messages already follow it.
        mureva::common::setLogLevel(parsed);
    }
    return options;
}

// Binary mode keeps the bytes as they are: a final line break in a file given to `config set`
// becomes part of the value.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// libpq takes the password from PGPASSWORD when the URL has none; the file's
// first line becomes that, within this process only.
void takePostgresPasswordFile(const Arguments& a) {
    const std::string file = a.option("postgres-password-file");
    if (file.empty())
        return;
    std::string password = readWholeFile(file);
    // Cutting at the first CR or LF copes with both kinds of line ending: "abc\r\n" gives "abc".
    // Without a line break find_first_of returns npos and the whole content is kept.
    password = password.substr(0, password.find_first_of("\r\n"));
    if (password.empty())
        throw std::runtime_error("the PostgreSQL password file " + file + " is empty");
    ::setenv("PGPASSWORD", password.c_str(), 1);
}

// The caller has checked that there are at least two words, so the verb is there. It returns 1 for
// a key that has no value and throws for a wrong form.
int configCommand(const Arguments& a, std::ostream& out) {
    RemoteConfig config(std::filesystem::path(a.required("data")) / "config.json");
    const std::string& verb = a.words.at(1);
    if (verb == "set" && a.words.size() == 3) {
        // Presence is counted rather than testing for empty text, so that `--value ""` can store
        // an empty value. Equal flags mean both or neither were given, and both cases are refused.
        bool hasValue = a.options.count("value") > 0, hasFile = a.options.count("file") > 0;
        if (hasValue == hasFile)
            throw UsageError("config set takes exactly one of --value and --file");
        config.set(a.words[2], hasValue ? a.option("value") : readWholeFile(a.option("file")));
        return 0;
    }
    if (verb == "get" && a.words.size() <= 3) {
        auto values = config.current().values;
        if (a.words.size() == 3) {
            auto found = values.find(a.words[2]);
            if (found == values.end())
                return 1;
            out << found->second << '\n';
        } else {
            out << nlohmann::ordered_json(values).dump(2) << '\n';
        }
        return 0;
    }
    // A known verb with the wrong number of words also ends here.
    throw UsageError("unknown config command");
}

} // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // What the server writes (the database, objects, keys, settings) is for its
    // own user only.
    ::umask(077);
    try {
        Arguments a = parse(args);
        // Has to come before a store is opened, since libpq looks at the environment when it
        // connects.
        takePostgresPasswordFile(a);
        std::string command = a.words.empty() ? "" : a.words[0];
        std::string verb = a.words.size() > 1 ? a.words[1] : "";
        // The word counts are exact, so a surplus word falls through to the usage error instead of
        // being ignored.
        if (command == "serve" && a.words.size() == 1)
            return serve(serveOptions(a));
        if (command == "config" && a.words.size() >= 2)
            return configCommand(a, out);
        if (command == "analytics" && verb == "report" && a.words.size() == 2) {
            auto store = openStore(a.required("data"), a.option("postgres"));
            Analytics(*store).report(out);
            return 0;
        }
        if (command == "keys" && verb == "rotate" && a.words.size() == 2) {
            // Works on the key file alone, without opening the store, so it needs no database to
            // be running.
            const auto file = keysFolder(a.required("data"), a.option("keys")) / idTokenKeyFile;
            out << "new signing key " << SigningKeys::rotate(file)
                << "; the previous one still verifies the tokens it signed\n";
            return 0;
        }
        if (command == "admin" && verb == "grant" && a.words.size() == 3) {
            auto store = openStore(a.required("data"), a.option("postgres"));
            if (!Accounts(*store).grantAdmin(a.words[2])) {
                err << "no account with the e-mail address " << a.words[2] << '\n';
                return 1;
            }
            return 0;
        }
        // A known command with a wrong verb comes here too: `keys list` reports "unknown command
        // keys".
        throw UsageError(command.empty() ? "no command given" : "unknown command " + command);
    } catch (const UsageError& error) {
        err << error.what() << '\n' << usage;
        return 2;
    } catch (const std::exception& error) {
        err << "tavelo-cloud: " << error.what() << '\n';
        return 1;
    }
}

} // namespace tavelo::cloud
