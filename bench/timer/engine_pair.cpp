// The file work of a start or a stop with nothing but the engine: no Qt, no settings, no caches.
// timer_pair.py --engine-pair times a pair of these beside the real commands, which shows how much
// of a command is the engine's work on the month and how much is the process around it.
//
//     engine_pair start|stop MONTH_FILE
//
// start adds a running record, stop ends every running one; each loads the month, commits one
// change and writes the file back through a synced temporary, as the store does.

#include "automerge/document.h"
#include "automerge/worker_threads.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = path + ".engine-pair.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fdatasync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path);
}

std::string newIdentifier() {
    const automerge::ActorId random = automerge::ActorId::random();
    const std::vector<std::uint8_t>& bytes = random.bytes();
    static const char digits[] = "0123456789ABCDEF";
    std::string id;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += digits[bytes[i] >> 4];
        id += digits[bytes[i] & 15];
    }
    return id;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "start" && mode != "stop") {
        std::fprintf(stderr, "usage: engine_pair start|stop MONTH_FILE\n");
        return 2;
    }
    automerge::setWorkerThreadsEnabled(false);
    const std::string path = argv[2];
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    try {
        automerge::Document document = automerge::Document::load(readFile(path));
        if (mode == "start") {
            const automerge::ObjId record =
                document.putObject(automerge::ROOT, newIdentifier(), automerge::ObjType::Map);
            document.put(record, "startTime", automerge::ScalarValue::timestamp(nowMs));
            document.put(record, "tagId",
                         automerge::ScalarValue::str("43E92704-80FC-47E6-8456-AB5D6E5B8430"));
            document.putObject(record, "images", automerge::ObjType::List);
        } else {
            for (const std::string& key : document.keys(automerge::ROOT)) {
                const std::optional<automerge::Value> value = document.get(automerge::ROOT, key);
                if (value && value->isObject() && !document.get(value->objId(), "endTime"))
                    document.put(value->objId(), "endTime", automerge::ScalarValue::timestamp(nowMs));
            }
        }
        document.commit(nowMs / 1000);
        writeFile(path, document.save());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "engine_pair: %s\n", error.what());
        return 1;
    }
    return 0;
}
