#pragma once

// The benchmark's figures as a tree of named values, read from "dotted.name value" lines and
// written as JSON. Values are kept as text; the writer gives numbers and true/false as such.

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class FigureTree {
public:
    // Lines "a.b.c value"; blank lines are skipped. Throws BenchError, naming `source` and the
    // line, for a line without a value or a name used both as a value and as a group.
    static FigureTree parse(const std::string& text, const std::string& source);

    // Sets the value at the dotted path, creating its groups.
    void set(const std::string& path, const std::string& value);
    std::optional<std::string> get(const std::string& path) const;
    std::optional<double> number(const std::string& path) const;
    // The names of the groups and values directly under the path, in the order they were set.
    std::vector<std::string> names(const std::string& path) const;

    void write_json(std::ostream& out) const;

private:
    FigureTree* child(const std::string& name, bool create);
    const FigureTree* find(const std::string& path) const;
    void write_json(std::ostream& out, int indent) const;

    std::optional<std::string> value_;
    std::vector<std::pair<std::string, FigureTree>> children_;
};

} // namespace bench
