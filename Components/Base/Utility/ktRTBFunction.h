#pragma once

#include <type_traits>

/// Type-erased callbacks of the signals in ktRTBSignal.h. A function object
/// calls either a plain function or a member function of a receiver with the
/// arguments of its signal. Each is allocated with operator new and owned by
/// the connection that holds it.
///
/// Every function object has four virtual operations in this order: the
/// destructor, matchesFunction, matchesObject and invoke (whose arguments are
/// those of the signal's kind). One instantiation of the templates exists per
/// argument list in use.
///
/// Threads: a function object is called on the thread that emits its signal.
namespace ktRTB {

/// A plain function without arguments, the kind that FunctionVoidGlobal
/// calls and findByFunction looks for.
using PlainFunction = void (*)();

class FunctionBase {
public:
    virtual ~FunctionBase();
    /// True when this object calls the given plain function.
    virtual bool matchesFunction(PlainFunction function) const;
    /// True when this object calls a member function of the given receiver.
    virtual bool matchesObject(const void* object) const;
};

/// Function object of signals without arguments.
class FunctionVoid : public FunctionBase {
public:
    virtual void invoke() = 0;
};

/// Calls a plain function without arguments.
class FunctionVoidGlobal : public FunctionVoid {
public:
    explicit FunctionVoidGlobal(PlainFunction function) : function_(function) {}
    bool matchesFunction(PlainFunction function) const override { return function == function_; }
    void invoke() override { function_(); }

private:
    PlainFunction function_;
};

/// Calls a member function without arguments on a receiver.
template <class T> class FunctionVoidMember : public FunctionVoid {
public:
    using Method = void (T::*)();
    FunctionVoidMember(T* receiver, Method method) : receiver_(receiver), method_(method) {}
    bool matchesObject(const void* object) const override {
        return object == static_cast<const void*>(receiver_);
    }
    void invoke() override { (receiver_->*method_)(); }

private:
    T* receiver_;
    Method method_;
};

/// Function object of signals with one argument of type A (a reference type
/// stays a reference).
template <class A> class FunctionArg : public FunctionBase {
public:
    virtual void invoke(A argument) = 0;
};

template <class A, class T> class FunctionArgMember : public FunctionArg<A> {
public:
    using Method = void (T::*)(A);
    FunctionArgMember(T* receiver, Method method) : receiver_(receiver), method_(method) {}
    bool matchesObject(const void* object) const override {
        return object == static_cast<const void*>(receiver_);
    }
    void invoke(A argument) override { (receiver_->*method_)(static_cast<A>(argument)); }

private:
    T* receiver_;
    Method method_;
};

/// Function object of signals with two arguments.
template <class A, class B> class Function2Args : public FunctionBase {
public:
    virtual void invoke(A first, B second) = 0;
};

template <class A, class B, class T> class Function2ArgsMember : public Function2Args<A, B> {
public:
    using Method = void (T::*)(A, B);
    Function2ArgsMember(T* receiver, Method method) : receiver_(receiver), method_(method) {}
    bool matchesObject(const void* object) const override {
        return object == static_cast<const void*>(receiver_);
    }
    void invoke(A first, B second) override {
        (receiver_->*method_)(static_cast<A>(first), static_cast<B>(second));
    }

private:
    T* receiver_;
    Method method_;
};

/// Builds the member function object that fits a member function's
/// signature, for ktRTB::connect: makeFunction(this, &Pane::onResize).
template <class T>
FunctionVoidMember<T>* makeFunction(std::type_identity_t<T>* receiver, void (T::*method)()) {
    return new FunctionVoidMember<T>(receiver, method);
}
template <class A, class T>
FunctionArgMember<A, T>* makeFunction(std::type_identity_t<T>* receiver, void (T::*method)(A)) {
    return new FunctionArgMember<A, T>(receiver, method);
}
template <class A, class B, class T>
Function2ArgsMember<A, B, T>* makeFunction(std::type_identity_t<T>* receiver,
                                           void (T::*method)(A, B)) {
    return new Function2ArgsMember<A, B, T>(receiver, method);
}

} // namespace ktRTB
