// A JSON file as flat "path = value" entries in file order, read through the
// system Python (json module) so the tests need no JSON parser of their own.
// Paths join object keys with '.' and list positions as [i]; strings come
// back as their characters, numbers as Python prints them (round-trip exact),
// true/false/null as those words.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class Flat_Json {
public:
    explicit Flat_Json(const std::string& file)
    {
        // One entry per line: path, a tab, the value with '\\' and newlines
        // escaped. The script holds no single quote: the shell quotes it so.
        static const char* script =
            "import json,sys\n"
            "def walk(p,v):\n"
            "    if isinstance(v,dict):\n"
            "        for k,x in v.items(): walk(p+\".\"+k if p else k,x)\n"
            "    elif isinstance(v,list):\n"
            "        for i,x in enumerate(v): walk(p+\"[\"+str(i)+\"]\",x)\n"
            "    else:\n"
            "        s=v if isinstance(v,str) else json.dumps(v)\n"
            "        s=s.replace(chr(92),chr(92)*2).replace(chr(10),chr(92)+\"n\")\n"
            "        sys.stdout.write(p+chr(9)+s+chr(10))\n"
            "walk(\"\",json.load(open(sys.argv[1],encoding=\"utf-8\")))\n";
        std::string command = std::string(QUORVEL_SYSTEM_PYTHON) + " -c '" + script + "' '" + file + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) throw std::runtime_error("cannot run " + command);
        std::string line;
        int c;
        while ((c = std::fgetc(pipe)) != EOF) {
            if (c != '\n') {
                line.push_back(static_cast<char>(c));
                continue;
            }
            Add(line);
            line.clear();
        }
        if (pclose(pipe) != 0 || entries_.empty()) throw std::runtime_error("cannot read JSON " + file);
    }

    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

    // The value at `path`; throws when there is none.
    const std::string& At(const std::string& path) const
    {
        for (const auto& [key, value] : entries_)
            if (key == path) return value;
        throw std::out_of_range("no JSON value at " + path);
    }
    double Number(const std::string& path) const { return std::stod(At(path)); }

    // The entries whose path begins with `prefix` + '.', that prefix removed.
    std::vector<std::pair<std::string, std::string>> Object(const std::string& prefix) const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [key, value] : entries_)
            if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
                key[prefix.size()] == '.')
                out.emplace_back(key.substr(prefix.size() + 1), value);
        return out;
    }

private:
    void Add(const std::string& line)
    {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return;
        std::string value;
        for (std::size_t i = tab + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value.push_back(line[i + 1] == 'n' ? '\n' : line[i + 1]);
                ++i;
            } else {
                value.push_back(line[i]);
            }
        }
        entries_.emplace_back(line.substr(0, tab), std::move(value));
    }

    std::vector<std::pair<std::string, std::string>> entries_;
};
