#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/IndexedLinkList.h"

/// Static type node of a class of the image family: the class name and the
/// node of its base class (null for ilLink).
struct ilTypeNode {
    const char* key;
    const ilTypeNode* parent;
};

/// Change kinds recorded on links and images (single bits) and the two
/// modifiers that change how a change is passed on.
namespace ilChange {
enum : uint32_t {
    Content = 0x1, ///< content or input graph; the only kind passed to dependents
    Kind2 = 0x2,   ///< allowed on every link, recorded by nothing
    DataType = 0x4,
    Order = 0x8,
    PageSize = 0x10,
    SizeX = 0x20,
    SizeY = 0x40,
    Channels = 0x80,
    SizeZ = 0x100,
    Sizes = 0x1E0,
    Space = 0x200,
    Model = 0x400,
    MinValue = 0x800,
    MaxValue = 0x1000,
    ValueRange = 0x2000,
    FillValue = 0x4000,
    SyncFlag = 0x8000,
    Margins = 0x20000,
    /// Record the change but pass no mark to the dependents.
    Silent = 0x20000000,
    /// Record the kind as explicit only (no recompute here) but mark the
    /// dependents.
    Quiet = 0x40000000,
};
/// Bits of pendingChanges beside the kinds.
constexpr uint32_t PendingKinds = 0x3FFFFFFF;
constexpr uint32_t MarkPassed = 0x40000000;
constexpr uint32_t Validating = 0x80000000;
} // namespace ilChange

/// Node of the image graph under every image. An image that reads from
/// others holds them as inputs under small integer keys; every input keeps
/// the list of its dependents. A change marks the image and passes a plain
/// change mark once down the graph; validate() recomputes lazily, inputs
/// first. Nothing derives from ilLink directly but ilImage, so every link is
/// an image.
/// Threads: no lock; one thread at a time.
class ilLink {
public:
    struct InputRecord : IndexedLink {
        ilLink* image = nullptr;
        int32_t key = 0;
    };
    struct DependentRecord : IndexedLink {
        ilLink* image = nullptr;
    };

    ilLink();
    ilLink(const ilLink&) = delete;
    ilLink& operator=(const ilLink&) = delete;

    /// 1-based position of node in this object's type chain, 0 when absent.
    virtual int isKindOf(const ilTypeNode* node) const;
    /// Key of the node `depth` steps up the type chain; null past the root.
    virtual const char* getTypeNodeAt(int depth) const;
    /// Detaches: every reader loses its input record for this link and is
    /// marked changed; every input forgets this dependent.
    virtual ~ilLink();
    /// Derives the link's attributes; subclasses end with their base's.
    virtual void update();
    /// Called when a change is recorded on a link with nothing pending.
    virtual void onAltered();
    virtual const char* getTypeName() const;
    virtual const ilTypeNode* getTypeChain() const;

    /// Records a change (0 when done or kinds is 0; 29 when not allowed).
    int32_t markAltered(uint32_t kinds);
    /// Brings the link up to date and returns its status.
    int32_t validate();

    /// Registers image as the input with that key (any key) and marks
    /// Content; 0 without change when the record already names it.
    int32_t setInputLink(ilLink* image, int32_t key);
    /// Removes the first input record naming image; 25 when there is none.
    int32_t removeInput(ilLink* image);
    /// Removes the first dependent record naming image (no marking).
    void removeDependent(ilLink* image);

    ilLink* inputWithKey(int32_t key) const;
    int32_t maxInputKey() const;
    int32_t nextInputKey() const;
    ilLink* dependentAt(int32_t index);
    int32_t inputCount() const { return inputs_.count(); }
    int32_t dependentCount() const { return dependents_.count(); }

    static int typeChainIndexOf(const ilTypeNode* chain, const ilTypeNode* node);
    static const char* typeChainAt(const ilTypeNode* chain, int depth);

    static const ilTypeNode typeNode;

    int32_t status = 0; ///< 0 when good; set by update
    int32_t level = 0;  ///< 0 without inputs, else 1 + highest input level
    uint32_t pendingChanges = 1;
    uint32_t explicitAttributes = 0;
    uint32_t allowedChanges = ilChange::Content | ilChange::Kind2;

protected:
    /// Every reader removes this link from its inputs (and is marked).
    void detachDependents();

private:
    template <class Node, class F> static Node* findIf(const IndexedLinkList<Node>& list, F&& f) {
        for (Node* n = list.first(); n; n = list.after(n))
            if (f(n))
                return n;
        return nullptr;
    }
    template <class Node, class F> static void forEach(const IndexedLinkList<Node>& list, F&& f) {
        for (Node* n = list.first(); n; n = list.after(n))
            f(n);
    }

    IndexedLinkList<InputRecord> inputs_;
    IndexedLinkList<DependentRecord> dependents_;
};
