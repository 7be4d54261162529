#include "mupdf/mupdf-engine.h"
#include "mupdf/pagerun-scope.h"
#include "mupdf/pdfinternal.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace PdfInternal {
namespace {

struct PageTreeNode
{
    bool isDict = false;
    // 0 for a node written inline.
    int number = 0;
    bool isLeaf = false;
    pdf_obj *kids = nullptr;
    int kidCount = 0;
};

// Told apart as the engine tells them when it looks a page up.
PageTreeNode readNode(pdf_obj *node)
{
    PageTreeNode info;
    pdfengine::guarded([&](fz_context *ctx) {
        info.isDict = pdf_is_dict(ctx, node);
        if (!info.isDict)
            return;
        info.number = pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0;
        pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        info.isLeaf = pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Type)), PDF_NAME(Page))
            || !pdf_is_array(ctx, kids);
        if (!info.isLeaf) {
            info.kids = kids;
            info.kidCount = pdf_array_len(ctx, kids);
        }
    });
    return info;
}

pdf_obj *kidAt(pdf_obj *kids, int index)
{
    pdf_obj *kid = nullptr;
    pdfengine::guarded([&](fz_context *ctx) { kid = pdf_array_get(ctx, kids, index); });
    return kid;
}

struct PendingNode
{
    pdf_obj *node;
    // 0 for the root; a page right below it is at 1.
    int depth;
};

// How many nodes a walk visits between two looks at the thread's interrupt flag.
constexpr int InterruptCheckInterval = 1024;

// Visits the tree depth first in page order, each indirect node once, so that a tree that
// contains itself ends too, for as long as visit(node, depth) answers true. Iterative: the
// depth is the file's to choose. False when the thread's interrupt stopped it first: a tree
// of 100,000 pages takes long enough to hold a quit.
template<typename Visit>
bool walkPageTree(pdf_obj *root, Visit &&visit)
{
    std::vector<PendingNode> pending {{root, 0}};
    std::unordered_set<int> seen;
    int untilCheck = InterruptCheckInterval;
    while (!pending.empty()) {
        if (--untilCheck == 0) {
            if (pdfengine::pageRunInterrupted())
                return false;
            untilCheck = InterruptCheckInterval;
        }
        const PendingNode next = pending.back();
        pending.pop_back();
        const PageTreeNode info = readNode(next.node);
        if (!info.isDict || (info.number > 0 && !seen.insert(info.number).second))
            continue;
        if (!visit(info, next.depth))
            return true;
        if (info.isLeaf)
            continue;
        for (int index = info.kidCount - 1; index >= 0; --index)
            pending.push_back({kidAt(info.kids, index), next.depth + 1});
    }
    return true;
}

pdf_obj *pageTreeRoot(DocumentHandle document)
{
    pdf_obj *root = nullptr;
    pdfengine::guarded([&](fz_context *ctx) {
        root = pdf_dict_getp(ctx, pdf_trailer(ctx, document), "Root/Pages");
    });
    return root;
}

} // namespace

int countPages(DocumentHandle document, int atMost)
{
    if (!document)
        return 0;
    int claimed = 0;
    pdfengine::guarded([&](fz_context *ctx) { claimed = pdf_count_pages(ctx, document); });
    claimed = std::min(claimed, atMost);
    if (claimed <= 0)
        return 0;

    // The engine believes the tree's own count, which a damaged or hostile file can make as
    // large as it likes; every page it names must be there. The walk stops at the claimed
    // count.
    int leaves = 0;
    walkPageTree(pageTreeRoot(document), [&](const PageTreeNode &node, int) {
        if (node.isLeaf)
            ++leaves;
        return leaves < claimed;
    });
    return std::min(claimed, leaves);
}

PageTreeShape checkPageTree(DocumentHandle document)
{
    if (!document)
        return PageTreeShape::Bounded;
    PageTreeShape shape = PageTreeShape::Bounded;
    int leaves = 0;
    const bool walked
        = walkPageTree(pageTreeRoot(document), [&](const PageTreeNode &node, int depth) {
              if (depth > MaxPageTreeDepth)
                  shape = PageTreeShape::TooDeep;
              else if (node.isLeaf && ++leaves > MaxPages)
                  shape = PageTreeShape::TooManyPages;
              return shape == PageTreeShape::Bounded;
          });
    return walked ? shape : PageTreeShape::Unchecked;
}

} // namespace PdfInternal
