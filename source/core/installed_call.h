// A call from a lower folder into a higher one, which installs the function at its registration.
// Until then, or once cleared, the call does nothing and answers R().
#pragma once

#include <functional>
#include <utility>

namespace talvo {

template <class Signature>
class InstalledCall;

template <class R, class... Args>
class InstalledCall<R(Args...)> {
 public:
  void Install(std::function<R(Args...)> fn) { fn_ = std::move(fn); }
  void Clear() { fn_ = nullptr; }
  bool Installed() const { return bool(fn_); }
  R operator()(Args... args) const {
    if (!fn_) return R();
    return fn_(std::forward<Args>(args)...);
  }

 private:
  std::function<R(Args...)> fn_;
};

}  // namespace talvo
