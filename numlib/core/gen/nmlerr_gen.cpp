// Build step: nmlerr_gen source.txt nmlerr.bin writes the message file.
#include <fstream>
#include <iostream>
#include <sstream>

#include "numlib/core/gen/message_file_writer.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: nmlerr_gen source.txt nmlerr.bin\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const auto messages = nml::gen::Parse_Message_Source(text.str(), &error);
    const auto bytes = error.empty() ? nml::gen::Message_File_Bytes(messages, {}, &error)
                                     : std::vector<unsigned char>();
    if (!error.empty()) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
