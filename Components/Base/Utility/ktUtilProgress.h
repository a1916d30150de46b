#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktString.h"

namespace ktUtil {

/// Handle to a tree of progress nodes. A default-built handle holds a root
/// that keeps the overall fraction, a message, a cancel flag and four
/// signals; beginSubProgress makes a child handle hold a sub-node that
/// covers a fraction of this handle's range and reports in its own 0..1
/// scale. A sub-node's increments reach the root scaled by the product of
/// the scales on the way up: a sub-node of scale s started when its parent
/// is at p moves the parent from p to p + s as it goes from 0 to 1.
///
/// Every signal is emitted with the address of the handle that built the
/// root as its one argument. Every setProgress emits `progressChanged` and
/// every isCancelled before a cancel emits `cancelPoll`; callers choose how
/// often to report.
///
/// Destroying a handle finishes its node (a root emits its finished signal;
/// a sub-node completes its range unless something above it has finished).
///
/// Threads: a tree is used on one thread; its signals run there. Nodes are
/// reference-counted with plain (not atomic) counts.
class Progress {
public:
    using ProgressSignal = ktRTB::SignalOf<void*>;

    /// A node of the tree. In this class the operations other than
    /// setProgress and finish forward to the root, so a sub-node's signals,
    /// message, cancel state and overall fraction are the root's.
    class Impl : public kt::ReferenceCount {
    public:
        /// This node's own fraction done, 0..1.
        virtual void setProgress(double fraction) = 0;
        /// The root's overall fraction.
        virtual double progress();
        virtual ProgressSignal& progressSignal();
        virtual ProgressSignal& finishedSignal();
        virtual ProgressSignal& messageSignal();
        virtual ProgressSignal& cancelPollSignal();
        virtual void cancel();
        virtual bool isCancelled();
        virtual void setMessage(const ktString::CString& message);
        virtual ktString::CString message();
        virtual void finish() = 0;

        Impl* parent() const { return parent_.get(); }
        Impl* root() const { return root_; }
        /// How much of this node's own range is done (at most 1).
        double done() const { return done_; }
        /// How much of the parent's range this node covers.
        double scale() const { return scale_; }
        bool isFinished() const { return finished_; }

    protected:
        /// A root (no parent; its own root).
        Impl();
        /// A node covering `scale` of parent's range.
        Impl(Impl* parent, double scale);

        kt::RefPtr<Impl> parent_;
        Impl* root_;
        double done_ = 0.0;
        double scale_ = 1.0;
        bool finished_ = false;
    };

    /// A new root owned by this handle.
    Progress();
    /// Shares the node.
    Progress(const Progress& other) = default;
    Progress& operator=(const Progress& other) = default;
    /// Finishes the node, then drops the reference.
    ~Progress();

    void setProgress(double fraction);
    double progress() const;
    ProgressSignal& progressSignal();
    ProgressSignal& finishedSignal();
    ProgressSignal& messageSignal();
    ProgressSignal& cancelPollSignal();
    void cancel();
    /// While not cancelled, emits `cancelPoll` first (a listener may cancel
    /// from it and that counts at once).
    bool isCancelled() const;
    void setMessage(const ktString::CString& message);
    ktString::CString message() const;

    /// Finishes the node the child holds, then makes the child hold a new
    /// sub-node covering `fraction` of this handle's node.
    void beginSubProgress(double fraction, Progress& child);

    Impl* node() const { return node_.get(); }

private:
    kt::RefPtr<Impl> node_;
};

} // namespace ktUtil
