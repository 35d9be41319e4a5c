/*
 * Turns "name value" lines into an ordered tree, answers lookups by dotted path and prints the
 * tree as nested JSON. parse hands each line to set, which walks from the root and creates the
 * nodes it lacks; get, number and names take the same walk without creating. A node holds a value
 * or children but not both: set refuses either mixture, and write_json relies on that, returning
 * once it has printed a value.
 */
#include "bench/figure_tree.h"

#include "bench/error.h"

#include <charconv>
#include <cstdio>
#include <sstream>

namespace bench {
namespace {

// "a..b" gives an empty middle part, which set rejects. An empty path gives no parts, so find then
// returns the node it started from.
std::vector<std::string> split_path(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '.'))
        parts.push_back(part);
    return parts;
}

bool is_json_number(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The number must fill the whole text: "12 ms" stops at the space and stays a string. Empty
    // text fails the first test, so front() is not reached.
    return error == std::errc() && stop == end && text.front() != '+' && text.front() != '.';
}

std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

FigureTree FigureTree::parse(const std::string& text, const std::string& source)
{
    FigureTree tree;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty())
            continue;
        const size_t space = line.find(' ');
        // Only the first space separates, so a value may itself contain spaces, as a list of
        // compiler flags does.
        if (space == std::string::npos || space == 0 || space + 1 == line.size())
            throw BenchError(source + ":" + std::to_string(number) + ": not \"name value\": " + line);
        try {
            tree.set(line.substr(0, space), line.substr(space + 1));
        } catch (const BenchError& error) {
            throw BenchError(source + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    return tree;
}

FigureTree* FigureTree::child(const std::string& name, bool create)
{
    for (auto& [key, node] : children_)
        if (key == name)
            return &node;
    if (!create)
        return nullptr;
    // The returned pointer leads into this vector and may dangle once another child is added here;
    // set uses it at once to descend.
    children_.emplace_back(name, FigureTree{});
    return &children_.back().second;
}

void FigureTree::set(const std::string& path, const std::string& value)
{
    FigureTree* node = this;
    for (const std::string& part : split_path(path)) {
        if (part.empty())
            throw BenchError("empty part in the name " + path);
        // Catches "a 1" followed by "a.b 2"; the test after the loop catches the reverse order.
        if (node->value_)
            throw BenchError(path + ": a value stands where a group is needed");
        node = node->child(part, true);
    }
    if (!node->children_.empty())
        throw BenchError(path + ": is a group, not a value");
    // Setting a name again replaces its value and keeps its place in the order.
    node->value_ = value;
}

const FigureTree* FigureTree::find(const std::string& path) const
{
    const FigureTree* node = this;
    for (const std::string& part : split_path(path)) {
        node = const_cast<FigureTree*>(node)->child(part, false);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

std::optional<std::string> FigureTree::get(const std::string& path) const
{
    const FigureTree* node = find(path);
    return node ? node->value_ : std::nullopt;
}

std::optional<double> FigureTree::number(const std::string& path) const
{
    const std::optional<std::string> text = get(path);
    if (!text || !is_json_number(*text))
        return std::nullopt;
    return std::stod(*text);
}

std::vector<std::string> FigureTree::names(const std::string& path) const
{
    // The names are copies, so callers may call set while looping over them, as derive_boot does.
    std::vector<std::string> result;
    if (const FigureTree* node = path.empty() ? this : find(path))
        for (const auto& [key, child] : node->children_)
            result.push_back(key);
    return result;
}

void FigureTree::write_json(std::ostream& out) const
{
    write_json(out, 0);
    out << '\n';
}

void FigureTree::write_json(std::ostream& out, int indent) const
{
    if (value_) {
        const std::string& v = *value_;
        out << (v == "true" || v == "false" || is_json_number(v) ? v : json_string(v));
        return;
    }
    out << '{';
    const std::string inner(static_cast<size_t>(indent + 2), ' ');
    for (size_t i = 0; i < children_.size(); ++i) {
        out << (i == 0 ? "\n" : ",\n") << inner << json_string(children_[i].first) << ": ";
        children_[i].second.write_json(out, indent + 2);
    }
    out << (children_.empty() ? "" : "\n" + std::string(static_cast<size_t>(indent), ' ')) << '}';
}

} // namespace bench
