// Build-time tool: reads the style sheet that comes with an icon font and writes the glyph map the
// icon provider loads, one "name codepoint" pair per line (code point in hexadecimal), sorted by
// name.
//
//   lumivane_glyphmap <style.css> <class prefix> <output> [<wanted names> <code points output>]
//
// With a file of wanted glyph names (one a line), the map holds those glyphs alone, and the code
// points output lists them ("U+XXXX" a line) for the font subsetter; a wanted name the style sheet
// does not define fails the build.
//
// A glyph rule looks like `.mdi-refresh::before { content: "\F0450"; }` or
// `.ph-bold.ph-acorn:before { content: "\eb9a"; }`; the class prefix is "mdi-" or "ph-".
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The glyph name of a selector such as ".ph-bold.ph-acorn:before", or empty when the selector
// is not a glyph rule of this font.
std::string glyphName(std::string_view selector, std::string_view prefix) {
    for (std::string_view pseudo : {"::before", ":before"}) {
        if (selector.ends_with(pseudo)) {
            selector.remove_suffix(pseudo.size());
            const auto dot = selector.rfind('.');
            if (dot == std::string_view::npos)
                return {};
            const auto cls = selector.substr(dot + 1);
            if (!cls.starts_with(prefix) || cls.size() == prefix.size())
                return {};
            return std::string(cls.substr(prefix.size()));
        }
    }
    return {};
}

// The code point of a declaration block containing `content: "\XXXX"`, or 0.
unsigned long codePoint(std::string_view block) {
    const auto content = block.find("content:");
    if (content == std::string_view::npos)
        return 0;
    const auto open = block.find("\"\\", content);
    if (open == std::string_view::npos)
        return 0;
    const auto close = block.find('"', open + 2);
    if (close == std::string_view::npos)
        return 0;
    const std::string hex(block.substr(open + 2, close - open - 2));
    char* end = nullptr;
    const unsigned long value = std::strtoul(hex.c_str(), &end, 16);
    return (end && *end == '\0') ? value : 0;
}

// The names of a file of one name a line; blank lines are skipped.
bool readNames(const char* path, std::set<std::string>& names) {
    std::ifstream input(path);
    if (!input)
        return false;
    std::string line;
    while (std::getline(input, line)) {
        const auto name = trimmed(line);
        if (!name.empty())
            names.emplace(name);
    }
    return true;
}

bool writeText(const char* path, const std::string& text) {
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    output << text;
    output.close();
    if (!output) {
        std::cerr << "lumivane_glyphmap: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::cerr << "usage: lumivane_glyphmap <style.css> <class prefix> <output> "
                     "[<wanted names> <code points output>]\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::cerr << "lumivane_glyphmap: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string css{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    const std::string_view text(css);
    const std::string_view prefix(argv[2]);

    std::map<std::string, unsigned long> glyphs;
    std::size_t position = 0;
    while (true) {
        const auto open = text.find('{', position);
        if (open == std::string_view::npos)
            break;
        const auto close = text.find('}', open);
        if (close == std::string_view::npos)
            break;
        const auto selectorStart = text.rfind('}', open);
        const auto selectors =
            text.substr(selectorStart == std::string_view::npos ? 0 : selectorStart + 1,
                        open - (selectorStart == std::string_view::npos ? 0 : selectorStart + 1));
        const auto code = codePoint(text.substr(open, close - open));
        if (code != 0) {
            // A rule may list several selectors (aliases) separated by commas.
            std::size_t start = 0;
            while (start <= selectors.size()) {
                auto comma = selectors.find(',', start);
                if (comma == std::string_view::npos)
                    comma = selectors.size();
                const auto name =
                    glyphName(trimmed(selectors.substr(start, comma - start)), prefix);
                if (!name.empty())
                    glyphs.emplace(name, code);
                start = comma + 1;
            }
        }
        position = close + 1;
    }
    if (glyphs.empty()) {
        std::cerr << "lumivane_glyphmap: no glyphs with prefix " << prefix << " in " << argv[1]
                  << "\n";
        return 1;
    }

    if (argc == 6) {
        std::set<std::string> wanted;
        if (!readNames(argv[4], wanted)) {
            std::cerr << "lumivane_glyphmap: cannot read " << argv[4] << "\n";
            return 1;
        }
        bool missing = false;
        for (const auto& name : wanted) {
            if (!glyphs.contains(name)) {
                std::cerr << "lumivane_glyphmap: " << argv[1] << " has no glyph " << prefix << name
                          << "\n";
                missing = true;
            }
        }
        if (missing)
            return 1;
        std::erase_if(glyphs, [&](const auto& glyph) { return !wanted.contains(glyph.first); });
        std::ostringstream codes;
        for (const auto& glyph : glyphs)
            codes << "U+" << std::hex << std::uppercase << glyph.second << '\n';
        if (!writeText(argv[5], codes.str()))
            return 1;
    }

    std::ostringstream out;
    for (const auto& [name, code] : glyphs)
        out << name << ' ' << std::hex << code << std::dec << '\n';
    if (!writeText(argv[3], out.str()))
        return 1;
    return 0;
}
