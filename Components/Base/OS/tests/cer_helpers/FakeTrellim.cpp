// Stands in for the report sender: records its working folder and its
// arguments (each ended by a NUL) in the file named by FAKE_TRELLIM_RECORD,
// and keeps copies of the dump named after /DMP and of the log beside it as
// the record's name plus ".dmp" and ".log", since the client deletes both
// once the sender has ended.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* record = std::getenv("FAKE_TRELLIM_RECORD");
    if (!record)
        return 3;
    std::ofstream out(record, std::ios::binary);
    out << std::filesystem::current_path().string() << '\0';
    std::string dump;
    for (int i = 0; i < argc; ++i) {
        out << argv[i] << '\0';
        if (std::strcmp(argv[i], "/DMP") == 0 && i + 1 < argc)
            dump = argv[i + 1];
    }
    if (!dump.empty()) {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::copy_file(dump, std::string(record) + ".dmp", fs::copy_options::overwrite_existing,
                      ignored);
        fs::copy_file(fs::path(dump).parent_path() / "CERLog.log", std::string(record) + ".log",
                      fs::copy_options::overwrite_existing, ignored);
    }
    return 0;
}
