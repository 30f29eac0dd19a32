// automerge-tool: drives the engine from the command line.
//   automerge-tool dump FILE                  prints {"heads": [...], "root": {...}}; floats that
//                                             JSON cannot hold print as "NaN", "Infinity", "-Infinity"
//   automerge-tool replay SCRIPT.json OUT [--no-compress]
//                                             runs a call script and saves its `savedDoc`

#include "script.h"

#include <cstdio>
#include <iostream>

namespace {

int dump(const std::string& path) {
    automerge::Document doc = automerge::Document::load(automerge::tool::readFile(path));
    std::string text = automerge::tool::dumpDocument(doc).dump();
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int replay(const std::string& scriptPath, const std::string& outPath, bool compress) {
    auto bytes = automerge::tool::readFile(scriptPath);
    auto script = automerge::tool::Json::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    automerge::Document doc = automerge::tool::replayScript(script);
    automerge::tool::writeFile(outPath, compress ? doc.save() : doc.saveNoCompress());
    return 0;
}

int usage() {
    std::cerr << "usage: automerge-tool dump FILE\n"
                 "       automerge-tool replay SCRIPT.json OUT [--no-compress]\n"
                 "\n"
                 "dump prints the document as JSON: {\"heads\": [...], \"root\": {...}}.\n"
                 "A float value that JSON cannot hold is printed as a string: \"NaN\",\n"
                 "\"Infinity\" or \"-Infinity\" (its kind stays \"f64\").\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "dump")
            return dump(args[1]);
        if ((args.size() == 3 || (args.size() == 4 && args[3] == "--no-compress")) && args[0] == "replay")
            return replay(args[1], args[2], args.size() == 3);
    } catch (const std::exception& e) {
        std::cerr << "automerge-tool: " << e.what() << "\n";
        return 1;
    }
    return usage();
}
