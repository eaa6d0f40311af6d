/*
 * Parses a UTF-8 text with libxml2 into a tree that every copy of the resulting XmlDocument
 * shares, then walks that tree to find elements and read their attributes. parse installs SAX
 * callbacks that stop the parser as soon as an entity declaration or an external DTD reference
 * appears. The callbacks record that refusal in a ParseGuard, which they reach through the parser
 * context's _private pointer. Tree frees the libxml2 document when the last XmlDocument holding it
 * goes. An Element keeps only a raw node pointer into that tree.
 */
#include "platform/xml_document.h"

#include <cstring>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

// Owns the libxml2 document, so the shared_ptr in XmlDocument frees it exactly once, whichever
// copy goes last.
struct XmlDocument::Tree {
    explicit Tree(xmlDocPtr document) : document(document) {}
    ~Tree() { xmlFreeDoc(document); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    xmlDocPtr document;
};

namespace {

const xmlNode* asNode(const void* node) { return static_cast<const xmlNode*>(node); }

// Gives "prefix:local" when the namespace carries a prefix, for example "ds" and "Signature" give
// "ds:Signature". A default namespace has no prefix and gives the bare local name. elementsNamed
// therefore matches names as they are written in the text, not by namespace URI.
std::string qualifiedName(const xmlNs* ns, const xmlChar* localName)
{
    std::string name;
    if (ns != nullptr && ns->prefix != nullptr) {
        name = reinterpret_cast<const char*>(ns->prefix);
        name += ':';
    }
    name += reinterpret_cast<const char*>(localName);
    return name;
}

// Parser callbacks. The parse is refused, before any expansion can happen, as soon as the
// text declares an entity or names an external DTD; the parser's own error printing is
// replaced by silence (the caller reports a refused text in its own words).
struct ParseGuard {
    bool refused = false;
};

// Each callback receives the parser context, whose _private field holds the ParseGuard set by
// parse. parse reads the flag after the parse returns, because a stopped parse may still hand back
// a partial document.
void refuse(void* context)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<ParseGuard*>(parser->_private)->refused = true;
    xmlStopParser(parser);
}

void onEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    refuse(context);
}

// A DOCTYPE with only an internal subset still goes to the default SAX2 handler, so the tree gets
// its DTD node. Any public or system identifier stops the parse instead.
void onDocumentType(void* context, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
{
    if (externalId != nullptr || systemId != nullptr) {
        refuse(context);
        return;
    }
    xmlSAX2InternalSubset(context, name, externalId, systemId);
}

// Replaces the structured error handler, so no parse error is printed on the way to the caller.
void ignoreError(void*, xmlErrorPtr) {}

} // namespace

std::optional<XmlDocument> XmlDocument::parse(const char* text)
{
    if (text == nullptr) return std::nullopt;
    const size_t length = std::strlen(text);
    // xmlCtxtReadMemory takes an int length, so a longer text is refused rather than cut short.
    if (length > static_cast<size_t>(INT32_MAX)) return std::nullopt;

    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (parser == nullptr) return std::nullopt;
    ParseGuard guard;
    // The guard lives on this stack frame. The context is freed further down, before the guard
    // goes out of scope.
    parser->_private = &guard;
    parser->sax->entityDecl = onEntityDeclaration;
    parser->sax->internalSubset = onDocumentType;
    parser->sax->serror = ignoreError;

    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr document = xmlCtxtReadMemory(parser, text, static_cast<int>(length), nullptr, "UTF-8", options);
    // Read before the context is freed. A refused parse can still be marked well formed, so both
    // the flag and the guard are checked.
    const bool wellFormed = parser->wellFormed != 0 && !guard.refused;
    xmlFreeParserCtxt(parser);

    if (document == nullptr) return std::nullopt;
    // Wrapping the document before the checks means a refused or rootless tree is still freed, by
    // Tree's destructor, when parse returns empty.
    auto tree = std::make_shared<Tree>(document);
    if (!wellFormed || xmlDocGetRootElement(document) == nullptr) return std::nullopt;
    return XmlDocument(std::move(tree));
}

std::vector<XmlDocument::Element> XmlDocument::elementsNamed(const std::string& name) const
{
    // Pre-order walk without recursion: nesting depth does not matter.
    std::vector<Element> found;
    const xmlNode* node = xmlDocGetRootElement(tree_->document);
    // Descends into an element's children first, then moves to the next sibling, climbing through
    // parents while a node has none. Example: root holds A (which holds B) and C. The walk visits
    // root, A, B. B has no sibling, so it climbs to A and takes C. C has no sibling, so it climbs
    // to root and then to the document node, which ends the walk.
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE && qualifiedName(node->ns, node->name) == name) found.emplace_back(node);
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node->next == nullptr) {
            node = node->parent;
            // Reaching a non-element parent (the document node) means the whole tree below the
            // root is done.
            if (node != nullptr && node->type != XML_ELEMENT_NODE) node = nullptr;
        }
        if (node != nullptr) node = node->next;
    }
    return found;
}

std::optional<XmlDocument::Element> XmlDocument::Element::parentElement() const
{
    const xmlNode* parent = asNode(node_)->parent;
    if (parent == nullptr || parent->type != XML_ELEMENT_NODE) return std::nullopt;
    return Element(parent);
}

std::vector<std::pair<std::string, std::string>> XmlDocument::Element::attributes() const
{
    std::vector<std::pair<std::string, std::string>> result;
    const xmlNode* node = asNode(node_);
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        // With inLine set to 1, the attribute's text and entity-reference children are joined into
        // one string. That string is copied and then freed; a null value becomes empty.
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        result.emplace_back(qualifiedName(attribute->ns, attribute->name),
                            value != nullptr ? reinterpret_cast<const char*>(value) : "");
        xmlFree(value);
    }
    return result;
}
