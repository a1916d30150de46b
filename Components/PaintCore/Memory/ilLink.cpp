/*
 * Keeps a graph of links in which each non-null input record on a reader is paired with a
 * dependent record on the link it reads. Changes travel down as marks: markAltered records the
 * kinds and tells the dependents, without recomputing anything. Work is pulled up on demand:
 * validate brings the inputs up to date first, then calls update and clears the marks. Records
 * hold plain pointers, so the destructor unhooks both sides.
 */
#include "Components/PaintCore/Memory/ilLink.h"

const ilTypeNode ilLink::typeNode = {"ilLink", nullptr};

ilLink::ilLink() = default;

ilLink::~ilLink() {
    // Readers go first, so the marks raised while the inputs are removed below have no dependents
    // left to reach.
    detachDependents();
    while (InputRecord* rec = inputs_.first())
        removeInput(rec->image);
}

void ilLink::detachDependents() {
    while (DependentRecord* rec = dependents_.first()) {
        // removeInput drops the record here through removeDependent; a
        // record whose reader does not know this link is dropped directly.
        if (!rec->image || rec->image->removeInput(this) != 0) {
            // removeInput can return 29 from its final mark after rec is already deleted, so rec
            // is used only while it still heads the list.
            if (dependents_.first() == rec) {
                dependents_.unlink(rec);
                delete rec;
            }
        }
    }
}

int ilLink::isKindOf(const ilTypeNode* node) const {
    return typeChainIndexOf(getTypeChain(), node);
}

const char* ilLink::getTypeNodeAt(int depth) const {
    return typeChainAt(getTypeChain(), depth);
}

void ilLink::update() {}

void ilLink::onAltered() {}

const char* ilLink::getTypeName() const {
    return "Link";
}

const ilTypeNode* ilLink::getTypeChain() const {
    return &typeNode;
}

int32_t ilLink::markAltered(uint32_t kinds) {
    if (kinds == 0)
        return 0;
    const bool silent = (kinds & ilChange::Silent) != 0;
    const bool quiet = (kinds & ilChange::Quiet) != 0;
    // The flags are stripped before the permission test; a flag given alone counts as a Content
    // change.
    if (silent || quiet) {
        kinds &= ~uint32_t(ilChange::Silent | ilChange::Quiet);
        if (kinds == 0)
            kinds = ilChange::Content;
    }
    if ((kinds & ~allowedChanges) != 0)
        return 29;
    explicitAttributes |= kinds;
    // Quiet leaves this link's own pending state alone but still informs the dependents; Silent
    // does the reverse.
    if (!quiet) {
        if (pendingChanges == 0)
            onAltered();
        pendingChanges |= kinds;
    }
    // Each link passes the mark on at most once between two validations, so
    // diamonds mark a sink once and cycles end.
    if ((pendingChanges & ilChange::MarkPassed) || silent ||
        (pendingChanges & ilChange::Validating))
        return 0;
    if (pendingChanges != 0)
        pendingChanges |= ilChange::MarkPassed;
    forEach(dependents_, [](DependentRecord* rec) {
        if (rec->image)
            rec->image->markAltered(ilChange::Content);
    });
    return 0;
}

int32_t ilLink::validate() {
    if ((pendingChanges & ilChange::PendingKinds) && !(pendingChanges & ilChange::Validating)) {
        // Set before the inputs are visited, so a cycle leading back here returns at once instead
        // of recursing forever.
        pendingChanges |= ilChange::Validating;
        int32_t highest = -1;
        forEach(inputs_, [&](InputRecord* rec) {
            if (rec->image) {
                rec->image->validate();
                if (rec->image->level > highest)
                    highest = rec->image->level;
            }
        });
        // Inputs at levels 0 and 2 give 3; without inputs the level is 0.
        level = highest + 1;
        update();
        // This also discards marks that update raised on this link itself.
        pendingChanges = 0;
    }
    return status;
}

int32_t ilLink::setInputLink(ilLink* image, int32_t key) {
    InputRecord* rec = findIf(inputs_, [key](InputRecord* r) { return r->key == key; });
    if (rec) {
        if (rec->image == image)
            return 0;
        ilLink* old = rec->image;
        // A null image keeps the record, so its key still counts in maxInputKey.
        rec->image = image;
        if (old)
            old->removeDependent(this);
    } else {
        rec = new InputRecord;
        rec->image = image;
        rec->key = key;
        inputs_.pushBack(rec);
    }
    if (image) {
        // An image set under two keys gets two records, and each removal drops one.
        DependentRecord* dep = new DependentRecord;
        dep->image = this;
        image->dependents_.pushBack(dep);
    }
    return markAltered(ilChange::Content);
}

int32_t ilLink::removeInput(ilLink* image) {
    InputRecord* rec = findIf(inputs_, [image](InputRecord* r) { return r->image == image; });
    if (!rec)
        return 25;
    inputs_.unlink(rec);
    delete rec;
    if (image)
        image->removeDependent(this);
    return markAltered(ilChange::Content);
}

void ilLink::removeDependent(ilLink* image) {
    DependentRecord* rec =
        findIf(dependents_, [image](DependentRecord* r) { return r->image == image; });
    if (rec) {
        dependents_.unlink(rec);
        delete rec;
    }
}

ilLink* ilLink::inputWithKey(int32_t key) const {
    InputRecord* rec = findIf(inputs_, [key](InputRecord* r) { return r->key == key; });
    return rec ? rec->image : nullptr;
}

int32_t ilLink::maxInputKey() const {
    int32_t highest = -1;
    forEach(inputs_, [&](InputRecord* r) {
        if (r->key > highest)
            highest = r->key;
    });
    return highest;
}

int32_t ilLink::nextInputKey() const {
    // Gaps are not reused: keys 0 and 4 give 5.
    return inputs_.count() ? maxInputKey() + 1 : 0;
}

ilLink* ilLink::dependentAt(int32_t index) {
    if (index < 0 || index >= dependents_.count())
        return nullptr;
    DependentRecord* rec = dependents_.nodeAt(index);
    return rec ? rec->image : nullptr;
}

int ilLink::typeChainIndexOf(const ilTypeNode* chain, const ilTypeNode* node) {
    // Counts from 1 so that 0 can mean not found; the head's parent is 2 here but depth 1 in
    // typeChainAt.
    int position = 1;
    for (const ilTypeNode* n = chain; n; n = n->parent, ++position)
        if (n == node)
            return position;
    return 0;
}

const char* ilLink::typeChainAt(const ilTypeNode* chain, int depth) {
    const ilTypeNode* n = chain;
    for (int i = 0; n && i < depth; ++i)
        n = n->parent;
    return (n && depth >= 0) ? n->key : nullptr;
}
