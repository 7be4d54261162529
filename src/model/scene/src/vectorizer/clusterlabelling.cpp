/*
 * Assigns each raster pixel, or a whole uniform block, to a cluster by comparing its colour with
 * the running averages of the clusters to its left and above. labelBlock drives this: it labels
 * pixel by pixel or in one step, and after the pixelwise path renumbers the clusters the block
 * created. Neighbours are known just through leftLabels and aboveLabels, which may hold labels of
 * clusters merged since, so each label is passed through rootOf before use. Merges fold the higher
 * label into the lower one, and both the single-step root lookup and the renumbering depend on
 * that direction.
 */
#include "vectorizer/clustertracer.h"

#include <cstdlib>

namespace scene::vectorizer {

namespace {

// Painted colours are not all zeros and transparent pixels add nothing, so these sums are all zero
// exactly when paintedCount is 0.
Components sumsOf(const Cluster &cluster)
{
    return {cluster.sumAlpha, cluster.sumRed, cluster.sumGreen, cluster.sumBlue};
}

// The cluster's average: sums over painted pixels, or the raw sums when none is painted.
Components averageOf(const Cluster &cluster)
{
    Components sums = sumsOf(cluster);
    if (cluster.paintedCount == 0)
        return sums;
    const std::int64_t n = cluster.paintedCount;
    return {sums.a / n, sums.r / n, sums.g / n, sums.b / n};
}

// The average the cluster would have with one more pixel of colour c.
Components trialAverage(const Cluster &cluster, const Components &c)
{
    // A cluster without colour gives zeros, which exactOrSum puts at kFarApart from any painted
    // pixel: paint does not join a transparent cluster.
    if (!cluster.hasColor())
        return {};
    const std::int64_t n = cluster.paintedCount + 1;
    return {(cluster.sumAlpha + c.a) / n, (cluster.sumRed + c.r) / n, (cluster.sumGreen + c.g) / n,
            (cluster.sumBlue + c.b) / n};
}

// For c = {255, 0, 0, 0} and a trial of {250, 3, 2, 0} the distance is 5 + 3 + 2 = 10. Callers
// test with a strict less-than, so at the default threshold of 10 these two are not close.
// kFarApart is the largest 64-bit value and fails that test for every threshold.
std::int64_t exactOrSum(const Components &c, const Components &trial)
{
    if (c.isZero() || trial.isZero())
        return c == trial ? 0 : kFarApart;
    return std::llabs(c.a - trial.a) + std::llabs(c.r - trial.r) + std::llabs(c.g - trial.g)
        + std::llabs(c.b - trial.b);
}

// Transparent pixels count in pendingCells but not in paintedCount, so they do not dilute the
// average, yet their cells still have to be traced.
void addPixels(Cluster &cluster, const Components &c, std::int64_t count, bool painted)
{
    cluster.sumRed += c.r * count;
    cluster.sumGreen += c.g * count;
    cluster.sumBlue += c.b * count;
    cluster.sumAlpha += c.a * count;
    if (painted)
        cluster.paintedCount += count;
    cluster.pendingCells += count;
}

// The new record may move the whole vector, so a Cluster reference taken before this call must not
// be used after it. The label is the record's index.
std::uint32_t appendCluster(ClusterTracer &tracer, std::uint8_t blend)
{
    const auto label = static_cast<std::uint32_t>(tracer.clusters.size());
    Cluster &cluster = tracer.clusters.emplace_back();
    cluster.root = label;
    cluster.blend = blend;
    return label;
}

// Whether the union of two neighbouring clusters stays close to the smaller one.
bool closeEnoughToMerge(const ClusterTracer &tracer, const Cluster &p, const Cluster &q)
{
    // With equal counts neither cluster is the smaller, so the two averages are compared directly.
    // This also covers two clusters without paint.
    if (p.paintedCount == q.paintedCount)
        return colorDistance(averageOf(p), averageOf(q)) < tracer.mergeThreshold;
    const Cluster &smaller = p.paintedCount < q.paintedCount ? p : q;
    const Cluster &other = p.paintedCount < q.paintedCount ? q : p;
    Components unionAverage;
    if (other.hasColor()) {
        // Example with the other components equal: 10 pixels of red 100 beside 90 pixels of red
        // 111 give a union red of 10990 / 100 = 109. The distance to the smaller cluster is 9, so
        // they merge at threshold 10 although their averages are 11 apart.
        const std::int64_t n = p.paintedCount + q.paintedCount;
        unionAverage = {(p.sumAlpha + q.sumAlpha) / n, (p.sumRed + q.sumRed) / n,
                        (p.sumGreen + q.sumGreen) / n, (p.sumBlue + q.sumBlue) / n};
    }
    return colorDistance(averageOf(smaller), unionAverage) < tracer.mergeThreshold;
}

// Changes one side at most. When the other side already carries the new label, both become equal,
// which is how mergeClusters recognises a border inside the merged cluster.
void replaceLabel(Boundary &boundary, std::uint32_t from, std::uint32_t to)
{
    if (boundary.first == from)
        boundary.first = to;
    else if (boundary.second == from)
        boundary.second = to;
}

// Compares by identity, not by label pair, and keeps the order of the rest. The list's share of
// ownership ends here, so the caller must hold another one if it goes on using the boundary.
void removeBoundary(std::vector<BoundaryPtr> &list, const Boundary *boundary)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == boundary) {
            list.erase(it);
            return;
        }
    }
}

// Boundaries that came over from a merged cluster and join a pair the surviving cluster
// already borders are folded into that boundary.
void adoptBoundaries(ClusterTracer &tracer, std::uint32_t lower, std::size_t firstAdopted)
{
    // Entries before firstAdopted were the surviving cluster's own; those from there on came with
    // the merge. Labels must already be rewritten and sides ordered, because the match compares
    // first with first and second with second.
    std::vector<BoundaryPtr> &list = tracer.clusters[lower].boundaries;
    for (std::size_t i = firstAdopted; i < list.size();) {
        Boundary &adopted = *list[i];
        Boundary *kept = nullptr;
        if (adopted.isLive()) {
            for (std::size_t j = 0; j < firstAdopted; ++j) {
                Boundary &candidate = *list[j];
                if (candidate.isLive() && candidate.first == adopted.first
                    && candidate.second == adopted.second) {
                    kept = &candidate;
                    break;
                }
            }
        }
        if (kept == nullptr) {
            ++i;
            continue;
        }
        const std::uint32_t other = adopted.first == lower ? adopted.second : adopted.first;
        // The neighbour lists the same object, so it must go from there too. The reference stays
        // valid because this list still owns the boundary until the erase below.
        removeBoundary(tracer.clusters[other].boundaries, &adopted);
        // Both boundaries run with the same cluster on the same side by now, so chains and pending
        // saddles can be taken over without turning them. Chain ends are not joined here.
        kept->pending.insert(kept->pending.end(), adopted.pending.begin(), adopted.pending.end());
        for (Chain &chain : adopted.chains)
            kept->chains.push_back(std::move(chain));
        adopted.chains.clear();
        adopted.pending.clear();
        // The next entry moves into position i, so i does not advance.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

} // namespace

// Record 0 must exist before any labelling, since it is the cluster that label 0 refers to. Its
// default values make it a root with blend 0 and no colour.
void ClusterTracer::resetClusters()
{
    clusters.clear();
    clusters.reserve(64);
    clusters.emplace_back();
}

std::int64_t colorDistance(const Components &p, const Components &q)
{
    if (p.isZero() || q.isZero())
        return p == q ? 0 : kFarApart;
    return std::llabs(p.a - q.a) + std::llabs(p.r - q.r) + std::llabs(p.g - q.g)
        + std::llabs(p.b - q.b);
}

namespace {

// The trial average and its distance from c for a candidate cluster. A transparent pixel is
// close only to a trial average of zeros, and all it needs of the average is whether it is
// one: every sum below the count, which spares the divisions.
struct Trial
{
    Components average;
    std::int64_t distance = kFarApart;
};

// For a transparent pixel the returned average stays zero even when the real one is not. That is
// harmless, as labelPixel reads the average only of a close trial, and a transparent pixel's trial
// is close only when the average really is zero.
Trial trialOf(const Cluster &cluster, const Components &c, bool transparent)
{
    if (!transparent) {
        const Components average = trialAverage(cluster, c);
        return {average, exactOrSum(c, average)};
    }
    const std::int64_t n = cluster.paintedCount + 1;
    // With paintedCount 3 the divisor n is 4: a sum of 3 divides to 0, a sum of 4 gives 1 and puts
    // the pixel far apart.
    const bool zero = !cluster.hasColor()
        || (cluster.sumAlpha < n && cluster.sumRed < n && cluster.sumGreen < n
            && cluster.sumBlue < n);
    return {{}, zero ? 0 : kFarApart};
}

} // namespace

// The pixels to the left and above must be labelled first, so callers go row by row from left to
// right. Equal blend bytes are required before colours count at all.
std::uint32_t labelPixel(ClusterTracer &tracer, std::uint64_t column, std::uint64_t row,
                         std::uint32_t color, std::uint8_t blend)
{
    const Components c = Components::of(color);
    const bool transparent = color == 0;
    const std::uint32_t left = tracer.rootOf(tracer.leftLabels[row]);
    const std::uint32_t up = tracer.rootOf(tracer.aboveLabels[column]);

    const Cluster &leftCluster = tracer.clusters[left];
    const Cluster &upCluster = tracer.clusters[up];
    const bool leftCandidate = leftCluster.blend == blend;
    const bool upCandidate = upCluster.blend == blend;
    // Mostly both neighbours are one cluster: its trial serves for both.
    const Trial leftTrial = leftCandidate ? trialOf(leftCluster, c, transparent) : Trial {};
    const Trial upTrial = up == left ? leftTrial
        : upCandidate                ? trialOf(upCluster, c, transparent)
                                     : Trial {};
    const std::int64_t leftDistance = leftTrial.distance;
    const std::int64_t upDistance = upTrial.distance;

    const bool leftOk = leftCandidate && leftDistance < tracer.mergeThreshold;
    const bool upOk = left == up ? leftOk : upCandidate && upDistance < tracer.mergeThreshold;

    std::uint32_t label;
    if (leftOk && !upOk) {
        label = left;
    } else if (upOk && !leftOk) {
        label = up;
    } else if (leftOk && upOk) {
        if (left == up) {
            label = left;
        } else if (colorDistance(leftTrial.average, upTrial.average) < tracer.mergeThreshold) {
            // The pixel connects two clusters whose trial averages are close, so they become one.
            // The lower label survives, as mergeClusters requires.
            const std::uint32_t lower = std::min(left, up);
            mergeClusters(tracer, lower, std::max(left, up));
            label = lower;
        } else {
            // A tie goes to the cluster above.
            label = leftDistance < upDistance ? left : up;
        }
    } else {
        label = appendCluster(tracer, blend);
    }

    // The cluster is looked up again by label, because appendCluster may have invalidated the
    // references taken above.
    addPixels(tracer.clusters[label], c, 1, color != 0);
    tracer.leftLabels[row] = label;
    tracer.aboveLabels[column] = label;
    return label;
}

// Gives the whole block to the closest cluster along its upper and left edges, or to a new one.
// Unlike labelPixel it measures against the present average, without the block's own pixels in it.
std::uint32_t labelUniformBlock(ClusterTracer &tracer, const RasterRegion &region,
                                std::uint32_t color, std::uint8_t blend)
{
    const Components c = Components::of(color);
    const auto count = static_cast<std::int64_t>(region.width * region.height);
    const std::span<std::uint32_t> above = tracer.aboveLabels.subspan(region.sourceX, region.width);
    const std::span<std::uint32_t> left = tracer.leftLabels.subspan(region.sourceY, region.height);

    bool found = false;
    std::uint32_t best = 0;
    std::int64_t bestDistance = kFarApart;
    auto consider = [&](std::uint32_t label) {
        const std::uint32_t r = tracer.rootOf(label);
        // Consecutive labels along an edge often share a root, and skipping the current best
        // avoids computing its distance again. On equal distance the lower label wins, so the
        // result does not depend on the order of visiting.
        if ((found && r == best) || tracer.clusters[r].blend != blend)
            return;
        const std::int64_t distance = colorDistance(c, averageOf(tracer.clusters[r]));
        if (!found || distance < bestDistance || (distance == bestDistance && r < best)) {
            found = true;
            best = r;
            bestDistance = distance;
        }
    };
    for (std::uint32_t label : above)
        consider(label);
    for (std::uint32_t label : left)
        consider(label);

    std::uint32_t current;
    if (!found || bestDistance >= tracer.mergeThreshold) {
        current = appendCluster(tracer, blend);
        addPixels(tracer.clusters[current], c, count, color != 0);
    } else {
        current = best;
        Cluster &cluster = tracer.clusters[current];
        // Paint is close only to a cluster with colour, so the other branch is a transparent
        // block: it adds cells to trace but nothing to the sums.
        if (cluster.hasColor() && !c.isZero()) {
            addPixels(cluster, c, count, true);
        } else {
            cluster.pendingCells += count;
        }
        // The block may join neighbours that were apart until now.
        auto decideMerge = [&](std::uint32_t label) {
            // Each label is resolved anew, since an earlier merge in this loop may have changed
            // its root. After a merge, current names the survivor, and the following neighbours
            // are compared with the enlarged cluster.
            const std::uint32_t r = tracer.rootOf(label);
            if (r == current || tracer.clusters[r].blend != tracer.clusters[current].blend)
                return;
            if (!closeEnoughToMerge(tracer, tracer.clusters[r], tracer.clusters[current]))
                return;
            const std::uint32_t lower = std::min(r, current);
            mergeClusters(tracer, lower, std::max(r, current));
            current = lower;
        };
        for (std::uint32_t label : above)
            decideMerge(label);
        for (std::uint32_t label : left)
            decideMerge(label);
    }
    // The whole block has one label, so its last row and last column can be written to the border
    // arrays without visiting its pixels.
    std::fill(above.begin(), above.end(), current);
    std::fill(left.begin(), left.end(), current);
    return current;
}

void labelBlock(ClusterTracer &tracer, const RasterRegion &region, BlockSpan<std::uint32_t> colors,
                BlockSpan<std::uint8_t> blends, BlockSpan<std::uint32_t> labels)
{
    if (labels.isUniform()) {
        const std::uint32_t color = colors[0];
        // Transparent pixels get blend 0 whatever their stored byte, so that they can join record
        // 0 and one another.
        const std::uint8_t blend = color == 0 ? 0 : blends[0];
        labels[0] = labelUniformBlock(tracer, region, color, blend);
        return;
    }
    // Records from here on are created by this block, so no label outside it can refer to them
    // yet. That is what allows them to be renumbered below.
    const auto firstNew = static_cast<std::uint32_t>(tracer.clusters.size());
    for (std::uint64_t y = region.y; y < region.y + region.height; ++y) {
        for (std::uint64_t x = region.x; x < region.x + region.width; ++x) {
            const std::size_t index = y * kBlockSize + x;
            const std::uint32_t color = colors[index];
            const std::uint8_t blend = color == 0 ? 0 : blends[index];
            labels[index] = labelPixel(tracer, region.sourceX + (x - region.x),
                                       region.sourceY + (y - region.y), color, blend);
        }
    }
    const std::uint32_t n = compactClusters(tracer, firstNew);
    // No record of this block was merged away. Labels of older clusters may still be stale, but
    // rootOf resolves them.
    if (n == tracer.clusters.size())
        return;
    // Goes over the full block, not just region, so every entry must be a valid index into
    // clusters. This has to happen before the resize, which removes the records that old labels
    // are looked up through.
    for (std::size_t i = 0; i < kPixelsPerBlock; ++i)
        labels.data[i] = tracer.rootOf(labels.data[i]);
    for (std::uint64_t i = 0; i < region.width; ++i) {
        std::uint32_t &label = tracer.aboveLabels[region.sourceX + i];
        label = tracer.rootOf(label);
    }
    for (std::uint64_t i = 0; i < region.height; ++i) {
        std::uint32_t &label = tracer.leftLabels[region.sourceY + i];
        label = tracer.rootOf(label);
    }
    tracer.clusters.resize(n);
    // Until now the root of record i answered for old label i. If 6 was merged into 5 and 7 moved
    // to slot 6, record 6 holds the data of 7 but its root is still 5; now that all labels are
    // rewritten, it becomes 6.
    for (std::uint32_t i = firstNew; i < n; ++i)
        tracer.clusters[i].root = i;
}

// Both labels must be roots with lower < higher. No record is added here, so the references l and
// h stay valid throughout.
void mergeClusters(ClusterTracer &tracer, std::uint32_t lower, std::uint32_t higher)
{
    std::vector<Cluster> &clusters = tracer.clusters;
    // Records that were folded into higher have larger indices, so the scan starts behind it.
    // Redirecting them keeps every root one lookup away.
    for (std::size_t i = higher + 1; i < clusters.size(); ++i) {
        if (clusters[i].root == higher)
            clusters[i].root = lower;
    }
    Cluster &l = clusters[lower];
    Cluster &h = clusters[higher];
    l.sumRed += h.sumRed;
    l.sumGreen += h.sumGreen;
    l.sumBlue += h.sumBlue;
    l.sumAlpha += h.sumAlpha;
    l.paintedCount += h.paintedCount;
    l.pendingCells += h.pendingCells;

    std::vector<BoundaryPtr> moved;
    moved.reserve(h.boundaries.size());
    for (BoundaryPtr &boundary : h.boundaries) {
        if (boundary->isLive()) {
            replaceLabel(*boundary, higher, lower);
            if (boundary->first == boundary->second) {
                // It lay between the two merged clusters: now inside one, where it would
                // cut a seam into the outline.
                removeBoundary(l.boundaries, boundary.get());
                continue;
            }
            // Merging 7 into 2 turns the pair (5, 7) into (5, 2), which is swapped to (2, 5).
            // Tracing keeps the lower label on the left of each segment, so the direction has to
            // turn with the labels.
            if (boundary->first > boundary->second) {
                std::swap(boundary->first, boundary->second);
                boundary->reverse();
            }
        }
        moved.push_back(std::move(boundary));
    }
    h.boundaries.clear();
    // Taken after the inner borders are gone and before the new ones arrive, so it separates the
    // survivor's own boundaries from the adopted ones.
    const std::size_t firstAdopted = l.boundaries.size();
    for (BoundaryPtr &boundary : moved)
        l.boundaries.push_back(std::move(boundary));
    adoptBoundaries(tracer, lower, firstAdopted);
    h.root = lower;
}

std::uint32_t compactClusters(ClusterTracer &tracer, std::uint32_t firstNew)
{
    std::vector<Cluster> &clusters = tracer.clusters;
    std::uint32_t k = firstNew;
    for (std::uint32_t i = firstNew; i < clusters.size(); ++i) {
        Cluster &record = clusters[i];
        if (record.root == i) {
            // The root of the target is deliberately not written: it still maps old label k to its
            // new number. The slot itself is free, because its record was merged away or has
            // already moved down.
            if (i != k) {
                Cluster &target = clusters[k];
                target.blend = record.blend;
                target.sumRed = record.sumRed;
                target.sumGreen = record.sumGreen;
                target.sumBlue = record.sumBlue;
                target.sumAlpha = record.sumAlpha;
                target.paintedCount = record.paintedCount;
                target.pendingCells = record.pendingCells;
                target.boundaries = std::move(record.boundaries);
                record.boundaries.clear();
                // Renumbering keeps the order of the roots, so first stays below second and no
                // boundary has to be reversed.
                for (const BoundaryPtr &boundary : target.boundaries) {
                    if (boundary->isLive())
                        replaceLabel(*boundary, i, k);
                }
                record.root = k;
            }
            ++k;
        } else {
            // Merges go to the lower label, so the root was visited earlier in this loop or is
            // older than firstNew, and its own root field already holds the final number.
            record.root = clusters[record.root].root;
        }
    }
    return k;
}

} // namespace scene::vectorizer
