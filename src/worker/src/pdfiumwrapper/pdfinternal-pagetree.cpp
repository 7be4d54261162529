#include "pdfiumwrapper/mupdf-engine.h"
#include "pdfiumwrapper/pdfinternal.h"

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

} // namespace

int countPages(DocumentHandle document)
{
    if (!document)
        return 0;
    int claimed = 0;
    pdf_obj *root = nullptr;
    pdfengine::guarded([&](fz_context *ctx) {
        claimed = pdf_count_pages(ctx, document);
        root = pdf_dict_getp(ctx, pdf_trailer(ctx, document), "Root/Pages");
    });
    if (claimed <= 0)
        return 0;

    // The engine believes the tree's own count, which a damaged or hostile file can make as
    // large as it likes; every page it names must be there. The walk stops at the claimed
    // count and takes each node once, so a tree that contains itself ends too.
    std::vector<pdf_obj *> pending {root};
    std::unordered_set<int> seen;
    int leaves = 0;
    while (!pending.empty() && leaves < claimed) {
        pdf_obj *node = pending.back();
        pending.pop_back();
        const PageTreeNode info = readNode(node);
        if (!info.isDict || (info.number > 0 && !seen.insert(info.number).second))
            continue;
        if (info.isLeaf) {
            ++leaves;
            continue;
        }
        for (int index = info.kidCount - 1; index >= 0; --index)
            pending.push_back(kidAt(info.kids, index));
    }
    return std::min(claimed, leaves);
}

} // namespace PdfInternal
