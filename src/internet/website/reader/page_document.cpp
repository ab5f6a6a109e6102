#include "internet/website/reader/page_document.hpp"

#include <gumbo.h>

#include <cstddef>
#include <cstdlib>

#include "internet/website/ascii_text.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet::website {
namespace {

const GumboVector* children_of(const GumboNode* node) {
    if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) return &node->v.element.children;
    return nullptr;
}

// Depth first with an explicit stack, so a deeply nested page needs no deep recursion here. `enter`
// sees each node in document order with its parent's value and gives the node's value, or none to skip
// the node and what is inside it; `leave` gets a node's value once its children are done.
template <class Value, class Enter, class Leave>
void walk_tree(const GumboNode* root, Enter&& enter, Leave&& leave) {
    struct Frame {
        const GumboNode* node;
        Value value;
        unsigned next_child;
    };
    const std::optional<Value> top = enter(root, std::optional<Value>());
    if (!top) return;
    std::vector<Frame> stack{{root, *top, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const GumboVector* list = children_of(frame.node);
        if (!list || frame.next_child >= list->length) {
            leave(frame.value);
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(list->data[frame.next_child++]);
        if (auto value = enter(child, std::optional<Value>(frame.value))) stack.push_back({child, *value, 0});
    }
}

// Comments are left out.
bool is_kept(const GumboNode* node) {
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE: return true;
    default: return false;
    }
}

// Every block of memory the tree builder takes for one page, linked through a header before the block.
// The builder loses some on ill-formed input (the strings of a doctype where none may stand, as in
// "<noscript><!doctype"), so its output is not destroyed through it: every block it still holds, its
// output's and the lost ones alike, is freed with the document, and no page leaks memory into a
// long-running program.
struct BlockHeader {
    BlockHeader* previous;
    BlockHeader* next;
};
// The header keeps the block at the alignment malloc gives.
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0);

struct ParserBlocks {
    BlockHeader ring{&ring, &ring};
};

void* take_block(void* userdata, std::size_t size) {
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    BlockHeader& ring = static_cast<ParserBlocks*>(userdata)->ring;
    header->previous = &ring;
    header->next = ring.next;
    ring.next->previous = header;
    ring.next = header;
    return header + 1;
}

void give_back_block(void*, void* block) {
    if (!block) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    header->previous->next = header->next;
    header->next->previous = header->previous;
    std::free(header);
}

GumboOptions parser_options(ParserBlocks* blocks) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = take_block;
    options.deallocator = give_back_block;
    options.userdata = blocks;
    // Unbounded error lists exhaust memory on pages of many unclosed elements.
    options.max_errors = 0;
    return options;
}

}  // namespace

PageDocument::Owner::~Owner() {
    auto* taken = static_cast<ParserBlocks*>(blocks);
    if (!taken) return;
    for (BlockHeader* header = taken->ring.next; header != &taken->ring;) {
        BlockHeader* next = header->next;
        std::free(header);
        header = next;
    }
    delete taken;
}

PageDocument PageDocument::parse(std::string_view bytes) {
    if (!util::is_valid_utf8(bytes)) return parse(util::utf8_lossy(bytes));
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    PageDocument document;
    auto* blocks = new ParserBlocks;
    document.owner_.blocks = blocks;
    const GumboOptions options = parser_options(blocks);
    // The tree builder gives ill-formed UTF-8 for a numeric character reference far past U+10FFFF
    // ("&#55550555550"); such a text or value is kept as a well-formed copy.
    const auto well_formed = [&](std::string_view piece) -> std::string_view {
        if (util::is_valid_utf8(piece)) return piece;
        return document.names_.emplace_back(util::utf8_lossy(piece));
    };
    const GumboOutput* output = gumbo_parse_with_options(&options, text.data(), text.size());
    if (!output || !output->document) {
        document.nodes_.push_back(PageNode{PageNode::Kind::Document, {}, {}, 0, 0, std::nullopt, 1});
        document.removed_.assign(1, false);
        return document;
    }
    // Counted first, so that both arrays are allocated once: grown by doubling they would copy
    // themselves and touch about twice as much fresh memory, whose page faults dominate the copy.
    std::size_t node_count = 0;
    std::size_t attribute_count = 0;
    walk_tree<bool>(
        output->document,
        [&](const GumboNode* node, std::optional<bool>) -> std::optional<bool> {
            if (!is_kept(node)) return std::nullopt;
            ++node_count;
            if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
                attribute_count += node->v.element.attributes.length;
            return true;
        },
        [](bool) {});
    document.nodes_.reserve(node_count);
    document.attributes_.reserve(attribute_count);

    walk_tree<NodeId>(
        output->document,
        [&](const GumboNode* node, std::optional<NodeId> parent) -> std::optional<NodeId> {
            if (!is_kept(node)) return std::nullopt;
            PageNode copy;
            copy.parent = parent;
            switch (node->type) {
            case GUMBO_NODE_DOCUMENT: copy.kind = PageNode::Kind::Document; break;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                copy.kind = PageNode::Kind::Element;
                const GumboElement& element = node->v.element;
                if (element.tag != GUMBO_TAG_UNKNOWN) {
                    copy.name = gumbo_normalized_tagname(element.tag);
                } else {
                    GumboStringPiece original = element.original_tag;
                    gumbo_tag_from_original_text(&original);
                    copy.name =
                        document.names_.emplace_back(ascii_lower(std::string_view(original.data, original.length)));
                }
                copy.first_attribute = static_cast<std::uint32_t>(document.attributes_.size());
                copy.attribute_count = element.attributes.length;
                for (unsigned i = 0; i < element.attributes.length; ++i) {
                    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                    document.attributes_.push_back({attribute->name, well_formed(attribute->value)});
                }
                break;
            }
            default:  // text, character data and white space
                copy.kind = PageNode::Kind::Text;
                copy.text = well_formed(node->v.text.text);
                break;
            }
            const auto id = static_cast<NodeId>(document.nodes_.size());
            document.nodes_.push_back(std::move(copy));
            return id;
        },
        [&](NodeId id) { document.nodes_[id].end = static_cast<NodeId>(document.nodes_.size()); });
    document.removed_.assign(document.nodes_.size(), false);
    return document;
}

const std::string_view* PageDocument::attribute(NodeId id, std::string_view name) const {
    const PageNode& node = nodes_[id];
    for (std::uint32_t i = node.first_attribute; i < node.first_attribute + node.attribute_count; ++i)
        if (attributes_[i].name == name) return &attributes_[i].value;
    return nullptr;
}

std::optional<NodeId> PageDocument::parent_element(NodeId id) const {
    const auto parent = nodes_[id].parent;
    if (!parent || !is_element(*parent)) return std::nullopt;
    return parent;
}

std::vector<NodeId> PageDocument::ancestors(NodeId id, std::size_t limit) const {
    std::vector<NodeId> out;
    for (auto p = parent_element(id); p && out.size() < limit; p = parent_element(*p)) out.push_back(*p);
    return out;
}

std::vector<NodeId> PageDocument::following_siblings(NodeId id) const {
    std::vector<NodeId> out;
    const auto parent = nodes_[id].parent;
    if (!parent) return out;
    for (NodeId i = nodes_[id].end; i < nodes_[*parent].end; i = nodes_[i].end)
        if (!removed_[i]) out.push_back(i);
    return out;
}

std::string PageDocument::text(NodeId id) const {
    std::string out;
    for (NodeId i = id; i < nodes_[id].end; ++i) {
        if (removed_[i]) {
            i = nodes_[i].end - 1;
            continue;
        }
        if (nodes_[i].kind == PageNode::Kind::Text) out.append(nodes_[i].text);
    }
    return out;
}

void PageDocument::remove(NodeId id) {
    for (NodeId i = id; i < nodes_[id].end; ++i) removed_[i] = true;
}

}  // namespace vantarel::internet::website
