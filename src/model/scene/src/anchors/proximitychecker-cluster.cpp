/*
 * Groups scene items that lie near each other and finds the weighted centre of their geometry.
 * Clustering sweeps the items by ascending bottom edge: each one starts a cluster, joins one, or
 * links several into one. Cheap box tests and a bisection over the sorted members come before the
 * exact distance tests. The temporary clusters point into one array of entries, which must not
 * change during the sweep. The result goes back to the input order within each cluster.
 */
#include "scene/anchors/proximitychecker.h"

#include "anchors/proximitychecker-log.h"
#include "items/scene-debugtext.h"

#include "scene/model/sceneiteration.h"

#include "shared/log.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The item pointer does not own, so the input list has to keep the item alive. A radius of 0 means
// that no circle stands for the item, and index is its place in the input.
struct ClusterItem
{
    const SceneItem *item = nullptr;
    double radius = 0;
    QPointF center;
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
    qsizetype index = 0;
};

struct TemporaryCluster
{
    // Ascending bottom edge.
    std::vector<const ClusterItem *> items;
    // The box starts inside out, so the first member added sets all four edges.
    double top = std::numeric_limits<double>::max();
    double bottom = -std::numeric_limits<double>::max();
    double left = std::numeric_limits<double>::max();
    double right = -std::numeric_limits<double>::max();

    void add(const ClusterItem *member)
    {
        // Appending keeps the members sorted only if the new one has the lowest bottom edge so
        // far. The sweep ensures that; a merge has to sort again.
        items.push_back(member);
        top = std::min(top, member->top);
        bottom = std::max(bottom, member->bottom);
        left = std::min(left, member->left);
        right = std::max(right, member->right);
    }
};

bool membersNear(const ClusterItem &p, const ClusterItem &m, double t)
{
    // Circles replace the item test only when both sides have one.
    if (p.radius > 0 && m.radius > 0)
        return ProximityChecker::circlesNear(p.center, p.radius, m.center, m.radius, t);
    return ProximityChecker::isNear(p.item, m.item, t);
}

// Only members whose bottom reaches within 2t of p's top can be near it; the members are
// sorted by bottom edge, so the others are skipped by bisection.
bool isCandidate(const TemporaryCluster &c, const ClusterItem &p, double t)
{
    // The slack is t vertically and 2t horizontally, with strict comparisons. For t = 10 and a
    // cluster box ending at right 50 and bottom 100, an item passes with left 69 and top 109 but
    // fails with left 70 or top 110.
    if (!(p.bottom > c.top - t && p.top < c.bottom + t && p.right > c.left - 2 * t
          && p.left < c.right + 2 * t))
        return false;
    // With p.top = 100 and t = 10, members that end above 80 are skipped.
    const auto first = std::lower_bound(
        c.items.begin(), c.items.end(), p.top - 2 * t,
        [](const ClusterItem *member, double edge) { return member->bottom < edge; });
    return std::any_of(first, c.items.end(),
                       [&](const ClusterItem *member) { return membersNear(p, *member, t); });
}

bool byBottom(const ClusterItem *a, const ClusterItem *b)
{
    return a->bottom < b->bottom;
}

} // namespace

namespace ProximityChecker {

bool Cluster::isNearAny(const QList<SceneItemPtr> &others, double t) const
{
    for (const SceneItemPtr &mine : items) {
        if (ProximityChecker::isNearAny(mine.get(), others, t))
            return true;
    }
    return false;
}

QList<Cluster> clusterItems(const QList<SceneItemPtr> &items, double t, int skipGroups)
{
    std::vector<ClusterItem> entries;
    entries.reserve(static_cast<std::size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const SceneItem &item = *items[i];
        // Items passed over here appear in no cluster, so the result can hold fewer items than the
        // input. Groups are left out only when skipGroups is exactly 1.
        if (item.type() == SceneItem::GlyphRange
            || (item.type() == SceneItem::Group && skipGroups == 1))
            continue;
        const QRectF r = item.boundingRect();
        entries.push_back({&item, compactRadius(r, item).value_or(0), r.center(), r.top(),
                           r.bottom(), r.left(), r.right(), i});
    }
    // Pointers to the entries are handed out only after this sort, as sorting later would change
    // what they point to.
    std::sort(entries.begin(), entries.end(),
              [](const ClusterItem &a, const ClusterItem &b) { return a.bottom < b.bottom; });

    std::vector<TemporaryCluster> clusters;
    std::vector<std::size_t> candidates;
    for (const ClusterItem &p : entries) {
        candidates.clear();
        // Every cluster is tested, since one item can be near two that are not near each other and
        // so join them.
        for (std::size_t c = 0; c < clusters.size(); ++c) {
            if (isCandidate(clusters[c], p, t))
                candidates.push_back(c);
        }
        if (candidates.empty()) {
            clusters.emplace_back().add(&p);
            continue;
        }
        TemporaryCluster &target = clusters[candidates.front()];
        if (candidates.size() > 1) {
            // The earliest candidate absorbs the others, which leave the list.
            for (std::size_t k = candidates.size() - 1; k >= 1; --k) {
                // Going from the highest index down keeps the remaining indices valid: for
                // candidates 0, 2 and 3, cluster 3 is erased before 2. The target lies before all
                // erased elements, so its reference holds. The members must be copied before the
                // erase ends the absorbed cluster.
                TemporaryCluster &absorbed = clusters[candidates[k]];
                for (const ClusterItem *member : absorbed.items)
                    target.add(member);
                clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(candidates[k]));
            }
            // The absorbed members were appended out of order, and the bisection in isCandidate()
            // needs them sorted.
            std::sort(target.items.begin(), target.items.end(), byBottom);
        }
        // The item's bottom edge is not above any earlier one, so appending it last keeps the
        // order.
        target.add(&p);
    }

    QList<Cluster> result;
    result.reserve(static_cast<qsizetype>(clusters.size()));
    for (TemporaryCluster &cluster : clusters) {
        // This gives up the order by bottom edge, so it can only happen once the sweep is over.
        std::sort(cluster.items.begin(), cluster.items.end(),
                  [](const ClusterItem *a, const ClusterItem *b) { return a->index < b->index; });
        Cluster out;
        out.items.reserve(static_cast<qsizetype>(cluster.items.size()));
        for (const ClusterItem *member : cluster.items)
            out.items.append(items[member->index]);
        out.bounds = QRectF(cluster.left, cluster.top, cluster.right - cluster.left,
                            cluster.bottom - cluster.top);
        result.append(std::move(out));
    }
    return result;
}

QPointF findGravity(const QList<SceneItemPtr> &items, const QRectF &body)
{
    // Points up to 50 beyond either side of the body still count in full.
    const double left = body.left() - 50;
    const double right = body.right() + 50;
    double weights = 0;
    double sumX = 0;
    double sumY = 0;
    for (const SceneItemPtr &item : items) {
        scene::ItemIterator it(item.get());
        for (auto leaf = it.current(); leaf; it.next(), leaf = it.current()) {
            if (!contributesGeometry(*leaf->first))
                continue;
            for (const QPointF &point : gatherGeometry(*leaf->first)) {
                const double x = point.x() + leaf->second.x();
                const double y = point.y() + leaf->second.y();
                const double dist = x < left ? left - x : (x > right ? x - right : 0);
                // The weight falls with the square of the horizontal distance. A point 50 past the
                // margin gets 0.5 squared, or 0.25; from 99 on the base stays at 0.01, so each
                // point weighs at least 0.0001.
                const double base = std::max((100 - dist) / 100, 0.01);
                const double w = base * base;
                weights += w;
                sumX += w * x;
                sumY += w * y;
            }
        }
    }
    // The weights are zero only if no point was seen, and dividing would then be undefined, so the
    // body's centre is used.
    if (weights > 0)
        return QPointF(sumX / weights, sumY / weights);
    LOG_WARNING(lcProximityChecker, "findGravity: no geometry contributed, items={}, body={}",
                items.size(), sceneDebugText(body));
    return body.center();
}

} // namespace ProximityChecker
