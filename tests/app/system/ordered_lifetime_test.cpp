// The installer's globals go in the order they came, not in C++'s reverse order.
#include <gtest/gtest.h>

#include <string>

#include "app/system/ordered_lifetime.h"

namespace {

struct Logged {
  Logged(std::string* log, char name) : log(log), name(name) { *log += std::string("+") + name; }
  ~Logged() { *log += std::string("-") + name; }
  std::string* log;
  char name;
};

TEST(OrderedLifetime, DestroysInConstructionOrderOnce) {
  std::string log;
  {
    OrderedLifetime globals;
    globals.Make<Logged>(&log, 'a');
    globals.Make<Logged>(&log, 'b');
    globals.Make<Logged>(&log, 'c');
    globals.DestroyAll();
    EXPECT_EQ(log, "+a+b+c-a-b-c");
    globals.DestroyAll();
  }
  EXPECT_EQ(log, "+a+b+c-a-b-c");
}

}  // namespace
