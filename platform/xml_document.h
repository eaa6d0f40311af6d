#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A well-formed XML text held as a tree, read-only. Parsing never reaches the network or a
// file, loads no DTD and expands no entity: a text that declares entities or names an
// external DTD is refused, as is everything a conforming XML 1.0 parser refuses.
class XmlDocument {
public:
    // One element of the document; valid while its document lives.
    class Element {
    public:
        explicit Element(const void* node) : node_(node) {}
        // The direct parent when it is an element; empty when the parent is the document itself.
        std::optional<Element> parentElement() const;
        // The attributes in document order, each as (qualified name, value).
        std::vector<std::pair<std::string, std::string>> attributes() const;

    private:
        const void* node_;
    };

    // Parses the text up to its first NUL, read as UTF-8; empty when it is refused.
    static std::optional<XmlDocument> parse(const char* text);

    // Every element whose qualified name is exactly `name`, at any depth, in document order.
    std::vector<Element> elementsNamed(const std::string& name) const;

private:
    struct Tree;
    explicit XmlDocument(std::shared_ptr<Tree> tree) : tree_(std::move(tree)) {}
    std::shared_ptr<Tree> tree_;
};
