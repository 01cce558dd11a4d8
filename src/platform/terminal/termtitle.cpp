#include "platform/terminal/termtitle.h"

#include <cstring>

namespace {

// Terminal types, by how their names begin, that answer the title stack.
constexpr const char* titleStackTypes[] = {"xterm", "kitty", "alacritty", "foot", "vte", "gnome"};
constexpr const char* tmuxTypes[] = {"tmux", "screen"};

bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The two bytes of U+0080 to U+009F in UTF-8.
bool isUtf8C1(const std::string& text, std::size_t at) {
    return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) >= 0x80 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace

bool isXtermLike(const char* type, bool insideTmux) {
    if (type == nullptr) {
        return false;
    }
    for (const char* prefix : titleStackTypes) {
        if (startsWith(type, prefix)) {
            return true;
        }
    }
    // screen's types also name tmux inside it; GNU screen itself has no stack.
    if (insideTmux) {
        for (const char* prefix : tmuxTypes) {
            if (startsWith(type, prefix)) {
                return true;
            }
        }
    }
    return false;
}

std::string titleForFile(const char* path, const char* directory, bool utf8) {
    std::string full = path;
    if (path[0] != '/' && directory != nullptr && directory[0] != '\0') {
        full = std::string(directory) + (directory[std::strlen(directory) - 1] == '/' ? "" : "/") + path;
    }
    std::string title = "pelnocfg - ";
    for (std::size_t i = 0; i < full.size(); ++i) {
        const auto byte = static_cast<unsigned char>(full[i]);
        if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80 && byte <= 0x9F)) {
            continue;
        }
        if (utf8 && isUtf8C1(full, i)) {
            ++i;
            continue;
        }
        title += full[i];
    }
    return title;
}

std::string titleSetting(const std::string& title, const std::string& start, const std::string& end) {
    return std::string(TITLE_PUSH) + (start.empty() ? "\x1b]2;" : start) + title + (start.empty() ? "\a" : end);
}
