// automerge-tool: drives the engine from the command line.
//   automerge-tool dump FILE                  prints {"heads": [...], "root": {...}}; floats that
//                                             JSON cannot hold print as "NaN", "Infinity", "-Infinity"
//   automerge-tool replay SCRIPT.json OUT [--no-compress]
//                                             runs a call script and saves its `savedDoc`
//   automerge-tool serve                      runs many of the above in one process: each line on
//                                             standard input is a JSON array of arguments; each
//                                             answer is "CODE OUTLENGTH ERRLENGTH\n" followed by
//                                             that many bytes of output and of error text

#include "script.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

struct Outcome {
    int code = 0;
    std::string out;
    std::string err;
};

Outcome dump(const std::string& path) {
    automerge::Document doc = automerge::Document::load(automerge::tool::readFile(path));
    std::string text = automerge::tool::dumpDocument(doc).dump();
    text.push_back('\n');
    return {0, std::move(text), {}};
}

Outcome replay(const std::string& scriptPath, const std::string& outPath, bool compress) {
    auto bytes = automerge::tool::readFile(scriptPath);
    auto script = automerge::tool::Json::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    automerge::Document doc = automerge::tool::replayScript(script);
    automerge::tool::writeFile(outPath, compress ? doc.save() : doc.saveNoCompress());
    return {};
}

Outcome usage() {
    return {2,
            {},
            "usage: automerge-tool dump FILE\n"
            "       automerge-tool replay SCRIPT.json OUT [--no-compress]\n"
            "       automerge-tool serve\n"
            "\n"
            "dump prints the document as JSON: {\"heads\": [...], \"root\": {...}}.\n"
            "A float value that JSON cannot hold is printed as a string: \"NaN\",\n"
            "\"Infinity\" or \"-Infinity\" (its kind stays \"f64\").\n"};
}

Outcome run(const std::vector<std::string>& args) {
    try {
        if (args.size() == 2 && args[0] == "dump")
            return dump(args[1]);
        if ((args.size() == 3 || (args.size() == 4 && args[3] == "--no-compress")) && args[0] == "replay")
            return replay(args[1], args[2], args.size() == 3);
    } catch (const std::exception& e) {
        return {1, {}, std::string("automerge-tool: ") + e.what() + "\n"};
    }
    return usage();
}

// A test that runs the tool a thousand times pays the process start-up (and, under the
// sanitizers, their set-up and leak check) a thousand times; serving the same calls from one
// process does the same work without that.
int serve() {
    std::string line;
    while (std::getline(std::cin, line)) {
        Outcome outcome;
        try {
            const automerge::tool::Json request = automerge::tool::Json::parse(line);
            std::vector<std::string> args;
            for (const auto& item : request.items())
                args.push_back(item.asString());
            outcome = run(args);
        } catch (const std::exception& e) {
            outcome = {
                2, {}, std::string("automerge-tool serve: not a JSON array of strings: ") + e.what() + "\n"};
        }
        std::ostringstream header;
        header << outcome.code << ' ' << outcome.out.size() << ' ' << outcome.err.size() << '\n';
        std::cout << header.str() << outcome.out << outcome.err << std::flush;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "serve")
        return serve();
    const Outcome outcome = run(args);
    std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout);
    std::cerr << outcome.err;
    return outcome.code;
}
