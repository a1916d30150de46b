#pragma once

/// The toolkit's misuse reports: empty classes thrown by value and caught by
/// any base. Everything else in the toolkit answers false or does nothing.
namespace ktUI {

class Error {};
/// A misuse of the toolkit's own machinery (a second global factory, a kind
/// without a name).
class ImplError : public Error {};
/// A message without a sender.
class NullError : public ImplError {};
/// A message whose cause chain already holds its sender: a forwarding loop.
class CycleError : public ImplError {};

} // namespace ktUI
