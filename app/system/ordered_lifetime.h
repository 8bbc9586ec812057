#pragma once
// Objects that are destroyed in the order they were constructed. C++ tears members and
// statics down in reverse; the installer's globals must go in construction order.
#include <memory>
#include <utility>
#include <vector>

class OrderedLifetime {
 public:
  OrderedLifetime() = default;
  ~OrderedLifetime() { DestroyAll(); }
  OrderedLifetime(const OrderedLifetime&) = delete;
  OrderedLifetime& operator=(const OrderedLifetime&) = delete;

  // Constructs a T now; it lives until DestroyAll.
  template <class T, class... Args>
  T& Make(Args&&... args) {
    auto holder = std::make_unique<Held<T>>(std::forward<Args>(args)...);
    T& object = holder->object;
    objects_.push_back(std::move(holder));
    return object;
  }

  // Destroys every object, first constructed first. Calling it again does nothing.
  void DestroyAll() {
    for (auto& holder : objects_) holder.reset();
    objects_.clear();
  }

 private:
  struct Holder {
    virtual ~Holder() = default;
  };
  template <class T>
  struct Held : Holder {
    template <class... Args>
    explicit Held(Args&&... args) : object(std::forward<Args>(args)...) {}
    T object;
  };

  std::vector<std::unique_ptr<Holder>> objects_;
};
