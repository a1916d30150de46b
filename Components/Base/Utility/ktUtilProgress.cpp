/*
 * Reports progress through a tree whose root holds the shared state: overall fraction, message,
 * cancel flag and signals. A handle passes its calls to its node. A sub-node turns a new fraction
 * into an increment, scales it at each level up and hands the root a new total, which emits the
 * change; finishing it completes its range the same way.
 */
#include "Components/Base/Utility/ktUtilProgress.h"

#include <algorithm>

namespace ktUtil {

namespace {

class RootProgress : public Progress::Impl {
public:
    explicit RootProgress(void* owner) : owner_(owner) {}
    ~RootProgress() override = default;

    void setProgress(double fraction) override {
        // Only the top is capped: 1.2 becomes 1, while a lower fraction than before moves the
        // value back.
        done_ = std::min(done_ + (fraction - done_), 1.0);
        progressChanged_.emit(owner_);
    }
    double progress() override { return done_; }
    Progress::ProgressSignal& progressSignal() override { return progressChanged_; }
    Progress::ProgressSignal& finishedSignal() override { return finishedSignalled_; }
    Progress::ProgressSignal& messageSignal() override { return messageChanged_; }
    Progress::ProgressSignal& cancelPollSignal() override { return cancelPoll_; }
    void cancel() override { cancelled_ = true; }
    bool isCancelled() override {
        if (!cancelled_)
            cancelPoll_.emit(owner_);
        return cancelled_;
    }
    void setMessage(const ktString::CString& message) override {
        message_ = message;
        messageChanged_.emit(owner_);
    }
    ktString::CString message() override { return message_; }
    // Emits on each call, so each copy of a handle sharing this root signals when destroyed;
    // finished_ turns true only after the listeners have run.
    void finish() override {
        finishedSignalled_.emit(owner_);
        finished_ = true;
    }

private:
    void* owner_;
    bool cancelled_ = false;
    ktString::CString message_;
    Progress::ProgressSignal progressChanged_;
    Progress::ProgressSignal finishedSignalled_;
    Progress::ProgressSignal messageChanged_;
    Progress::ProgressSignal cancelPoll_;
};

class SubProgress : public Progress::Impl {
public:
    SubProgress(double scale, Progress::Impl* parent) : Impl(parent, scale) {}

    void setProgress(double fraction) override {
        // The increment in this node's units, scaled into each parent's
        // units on the way up; each node caps its own fraction at 1, the
        // increment handed upward is not capped.
        double increment = fraction - done_;
        Progress::Impl* root = root_;
        // With the root at 0.2, a sub-node of scale 0.5 going from 0 to 0.4 adds 0.4 * 0.5 = 0.2,
        // so the root gets 0.4. The cast holds because each node below the root is a SubProgress.
        for (SubProgress* node = this; node;) {
            node->done_ = std::min(node->done_ + increment, 1.0);
            increment *= node->scale_;
            Progress::Impl* parent = node->parent_.get();
            node = parent == root ? nullptr : static_cast<SubProgress*>(parent);
        }
        root->setProgress(root->done() + increment);
    }

    void finish() override {
        bool alreadyFinished = false;
        // A finished node here or above stops the completion, so finishing twice, or after the
        // root has finished, adds nothing more.
        for (Progress::Impl* node = this; node; node = node->parent())
            alreadyFinished = alreadyFinished || node->isFinished();
        if (!alreadyFinished)
            setProgress(1.0);
        finished_ = true;
    }
};

} // namespace

Progress::Impl::Impl() : root_(this) {}

// The parent must not be null, as its root is read here. A plain root_ pointer is enough because
// the chain of parent_ references keeps the root alive.
Progress::Impl::Impl(Impl* parent, double scale)
    : parent_(parent), root_(parent->root()), scale_(scale) {}

double Progress::Impl::progress() {
    return root_->progress();
}
Progress::ProgressSignal& Progress::Impl::progressSignal() {
    return root_->progressSignal();
}
Progress::ProgressSignal& Progress::Impl::finishedSignal() {
    return root_->finishedSignal();
}
Progress::ProgressSignal& Progress::Impl::messageSignal() {
    return root_->messageSignal();
}
Progress::ProgressSignal& Progress::Impl::cancelPollSignal() {
    return root_->cancelPollSignal();
}
void Progress::Impl::cancel() {
    root_->cancel();
}
bool Progress::Impl::isCancelled() {
    return root_->isCancelled();
}
void Progress::Impl::setMessage(const ktString::CString& message) {
    root_->setMessage(message);
}
ktString::CString Progress::Impl::message() {
    return root_->message();
}

// The root keeps this handle's address for its signals, so a copy of the handle still emits with
// the first one's address.
Progress::Progress() : node_(new RootProgress(this)) {}

Progress::~Progress() {
    if (node_)
        node_->finish();
}

void Progress::setProgress(double fraction) {
    if (node_)
        node_->setProgress(fraction);
}

double Progress::progress() const {
    return node_ ? node_->progress() : 0.0;
}

Progress::ProgressSignal& Progress::progressSignal() {
    return node_->progressSignal();
}
Progress::ProgressSignal& Progress::finishedSignal() {
    return node_->finishedSignal();
}
Progress::ProgressSignal& Progress::messageSignal() {
    return node_->messageSignal();
}
Progress::ProgressSignal& Progress::cancelPollSignal() {
    return node_->cancelPollSignal();
}

void Progress::cancel() {
    if (node_)
        node_->cancel();
}

bool Progress::isCancelled() const {
    return node_ ? node_->isCancelled() : false;
}

void Progress::setMessage(const ktString::CString& message) {
    if (node_)
        node_->setMessage(message);
}

ktString::CString Progress::message() const {
    return node_ ? node_->message() : ktString::CString();
}

void Progress::beginSubProgress(double fraction, Progress& child) {
    // Completing the old node first lets one child handle serve successive stages of a parent:
    // fractions 0.3 and 0.7 take it from 0 to 0.3, then to 1.
    if (child.node_)
        child.node_->finish();
    child.node_ = new SubProgress(fraction, node_.get());
}

} // namespace ktUtil
