#include "mupdf/mupdf-engine.h"
#include "mupdf/pagerun-scope.h"
#include "mupdf/pdfinternal.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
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
    // Its /Type names what the engine's walk takes it for: /Page for a leaf, /Pages otherwise.
    bool typed = false;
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
        pdf_obj *type = pdf_dict_get(ctx, node, PDF_NAME(Type));
        info.isLeaf = pdf_name_eq(ctx, type, PDF_NAME(Page)) || !pdf_is_array(ctx, kids);
        info.typed = pdf_name_eq(ctx, type, info.isLeaf ? PDF_NAME(Page) : PDF_NAME(Pages));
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
// of 100,000 pages takes long enough to hold a quit. repeated, when given, is set when a
// node was met again.
template<typename Visit>
bool walkPageTree(pdf_obj *root, Visit &&visit, bool *repeated = nullptr)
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
        if (!info.isDict)
            continue;
        if (info.number > 0 && !seen.insert(info.number).second) {
            if (repeated)
                *repeated = true;
            continue;
        }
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

PageTreeShape checkPageTree(DocumentHandle document, bool *indexable)
{
    if (indexable)
        *indexable = false;
    if (!document)
        return PageTreeShape::Bounded;
    PageTreeShape shape = PageTreeShape::Bounded;
    int leaves = 0;
    // What the engine's index of the tree reads as the look-ups read it: every node typed,
    // every page its own object, none met twice, and the root's count the pages listed.
    bool plain = true;
    bool repeated = false;
    const bool walked = walkPageTree(
        pageTreeRoot(document),
        [&](const PageTreeNode &node, int depth) {
            if (depth > MaxPageTreeDepth)
                shape = PageTreeShape::TooDeep;
            else if (node.isLeaf && ++leaves > MaxPages)
                shape = PageTreeShape::TooManyPages;
            plain = plain && node.typed && (!node.isLeaf || node.number > 0);
            return shape == PageTreeShape::Bounded;
        },
        &repeated);
    if (!walked)
        return PageTreeShape::Unchecked;
    if (indexable && shape == PageTreeShape::Bounded && plain && !repeated && leaves > 0) {
        int claimed = 0;
        pdfengine::guarded([&](fz_context *ctx) { claimed = pdf_count_pages(ctx, document); });
        *indexable = claimed == leaves;
    }
    return shape;
}

namespace {

struct PageIndexes
{
    std::mutex mutex;
    // Each page's reference, as the tree lists it, kept until the index is dropped.
    std::unordered_map<DocumentHandle, std::vector<pdf_obj *>> pages;
    // Those whose engine keeps its own index as well.
    std::unordered_set<DocumentHandle> loadIndexed;
};

PageIndexes &pageIndexes()
{
    // Never destroyed: a document may be closed by a thread still ending after exit began.
    static auto *indexes = new PageIndexes;
    return *indexes;
}

} // namespace

bool indexPageTree(DocumentHandle document)
{
    if (!document)
        return false;
    {
        const std::lock_guard held(pageIndexes().mutex);
        if (pageIndexes().pages.contains(document))
            return true;
    }
    bool indexable = false;
    if (checkPageTree(document, &indexable) != PageTreeShape::Bounded || !indexable)
        return false;
    std::vector<pdf_obj *> pages;
    bool made = true;
    const bool walked = walkPageTree(pageTreeRoot(document), [&](const PageTreeNode &node, int) {
        if (!node.isLeaf)
            return true;
        pdf_obj *page = nullptr;
        made = pdfengine::guarded(
            [&](fz_context *ctx) { page = pdf_new_indirect(ctx, document, node.number, 0); });
        if (made)
            pages.push_back(page);
        return made;
    });
    if (!walked || !made) {
        pdfengine::guarded([&](fz_context *ctx) {
            for (pdf_obj *page : pages)
                pdf_drop_obj(ctx, page);
        });
        return false;
    }
    const std::lock_guard held(pageIndexes().mutex);
    pageIndexes().pages.emplace(document, std::move(pages));
    return true;
}

void dropPageTreeIndex(DocumentHandle document, pdfengine::Context *context)
{
    std::vector<pdf_obj *> pages;
    bool engineIndexed = false;
    {
        const std::lock_guard held(pageIndexes().mutex);
        auto found = pageIndexes().pages.find(document);
        if (found == pageIndexes().pages.end())
            return;
        pages = std::move(found->second);
        pageIndexes().pages.erase(found);
        engineIndexed = pageIndexes().loadIndexed.erase(document) > 0;
    }
    const auto drop = [&pages, engineIndexed, document](fz_context *ctx) {
        if (engineIndexed)
            pdf_drop_page_tree(ctx, document);
        for (pdf_obj *page : pages)
            pdf_drop_obj(ctx, page);
    };
    if (context)
        pdfengine::guarded(*context, drop);
    else
        pdfengine::guarded(drop);
}

bool indexPageLoads(DocumentHandle document)
{
    if (!indexPageTree(document))
        return false;
    {
        const std::lock_guard held(pageIndexes().mutex);
        if (pageIndexes().loadIndexed.contains(document))
            return true;
    }
    if (!pdfengine::guarded([&](fz_context *ctx) { pdf_load_page_tree(ctx, document); }))
        return false;
    const std::lock_guard held(pageIndexes().mutex);
    pageIndexes().loadIndexed.insert(document);
    return true;
}

pdf_page *loadPage(fz_context *ctx, DocumentHandle document, int index)
{
    pdf_obj *listed = nullptr;
    {
        const std::lock_guard held(pageIndexes().mutex);
        if (pageIndexes().loadIndexed.contains(document)) {
            const auto found = pageIndexes().pages.find(document);
            if (found != pageIndexes().pages.end() && index >= 0
                && std::size_t(index) < found->second.size())
                listed = found->second[std::size_t(index)];
        }
    }
    if (!listed)
        return pdf_load_page(ctx, document, index);
    // The engine's indexed look-up hands its caller a reference to the page's object that
    // the page's load never drops: given back, or every page shown stayed with the
    // document after it was closed. Counted across the load, so that only that reference
    // goes, whoever else holds the object: a new page keeps one, a page already open none.
    pdf_obj *object = pdf_resolve_indirect(ctx, listed);
    const int before = pdf_obj_refs(ctx, object);
    pdf_page *page = nullptr;
    fz_try(ctx)
        page = pdf_load_page(ctx, document, index);
    fz_catch(ctx)
    {
        // A load that failed after the look-up leaves the stray reference alone.
        if (object && pdf_obj_refs(ctx, object) == before + 1)
            pdf_drop_obj(ctx, object);
        fz_rethrow(ctx);
    }
    if (page->obj == object && pdf_obj_refs(ctx, object) == before + 2)
        pdf_drop_obj(ctx, object);
    return page;
}

pdf_obj *pageObject(fz_context *ctx, DocumentHandle document, int index)
{
    pdf_obj *page = nullptr;
    bool indexed = false;
    {
        const std::lock_guard held(pageIndexes().mutex);
        auto found = pageIndexes().pages.find(document);
        if (found != pageIndexes().pages.end()) {
            indexed = true;
            if (index >= 0 && std::size_t(index) < found->second.size())
                page = found->second[std::size_t(index)];
        }
    }
    if (!indexed)
        return pdf_lookup_page_obj(ctx, document, index);
    if (!page)
        fz_throw(ctx, FZ_ERROR_GENERIC, "no such page");
    return page;
}

} // namespace PdfInternal
