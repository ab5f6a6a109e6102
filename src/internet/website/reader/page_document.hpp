#pragma once
// A parsed page as the conversion reads it: the HTML5 tree builder's result copied into a flat tree in
// document order, so that every walk (text, ancestors, subtrees) is a loop and removal is a mark on a
// range. Only the page-reading program builds one.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantarel::internet::website {

using NodeId = std::uint32_t;

// Names, attributes and texts point into the tree builder's result, which the document keeps.
struct PageNode {
    enum class Kind : std::uint8_t { Document, Element, Text };
    Kind kind = Kind::Element;
    std::string_view name;  // elements: lower-case local name
    std::string_view text;  // text nodes
    std::uint32_t first_attribute = 0;
    std::uint32_t attribute_count = 0;
    std::optional<NodeId> parent;
    NodeId end = 0;  // one past the node's last descendant
};

struct PageAttribute {
    std::string_view name;  // lower case
    std::string_view value;
};

class PageDocument {
public:
    // Parses a page's bytes as a whole HTML document, scripting off: bytes that are not UTF-8 are
    // replaced first, and a leading byte order mark is dropped.
    static PageDocument parse(std::string_view bytes);

    std::size_t size() const { return nodes_.size(); }
    const PageNode& node(NodeId id) const { return nodes_[id]; }
    bool is_element(NodeId id) const { return nodes_[id].kind == PageNode::Kind::Element; }
    bool is_removed(NodeId id) const { return removed_[id]; }
    std::string_view name(NodeId id) const { return nodes_[id].name; }

    // The attribute's value, or none; `name` in lower case.
    const std::string_view* attribute(NodeId id, std::string_view name) const;
    bool has_attribute(NodeId id, std::string_view name) const { return attribute(id, name) != nullptr; }

    // The parent element (none at the top of the tree).
    std::optional<NodeId> parent_element(NodeId id) const;
    // Up to `limit` ancestor elements, nearest first.
    std::vector<NodeId> ancestors(NodeId id, std::size_t limit) const;
    // The nodes after `id` under the same parent, in order.
    std::vector<NodeId> following_siblings(NodeId id) const;
    // Descendant elements of `id` in document order (`id` excluded).
    template <class F>
    void for_each_descendant_element(NodeId id, F&& f) const {
        for (NodeId i = id + 1; i < nodes_[id].end; ++i) {
            if (removed_[i]) {
                i = nodes_[i].end - 1;
                continue;
            }
            if (is_element(i) && !f(i)) return;
        }
    }
    // Every element in document order; `f` answers false to stop.
    template <class F>
    void for_each_element(F&& f) const {
        if (!nodes_.empty()) {
            if (!removed_[0] && is_element(0) && !f(NodeId{0})) return;
            for_each_descendant_element(0, f);
        }
    }
    // The text of the node and its descendants, concatenated.
    std::string text(NodeId id) const;

    // Takes the element and everything inside it out of the document.
    void remove(NodeId id);

private:
    // Every block of memory the tree builder took for the page, its output's among them (see the .cpp).
    struct Owner {
        void* blocks = nullptr;
        Owner() = default;
        Owner(Owner&& other) noexcept : blocks(std::exchange(other.blocks, nullptr)) {}
        Owner& operator=(Owner&&) = delete;
        ~Owner();
    };
    Owner owner_;
    // Lower-cased names of elements the tree builder does not know, and well-formed copies of texts.
    std::deque<std::string> names_;
    std::vector<PageAttribute> attributes_;
    std::vector<PageNode> nodes_;
    std::vector<bool> removed_;
};

}  // namespace vantarel::internet::website
