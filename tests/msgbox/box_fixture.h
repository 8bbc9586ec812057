#pragma once
// A skinned host with a message box pool, for tests that open boxes: a box that a test fails
// to answer is closed after 120 seconds, so the test fails instead of waiting for ever. (20 s
// was too short for the i686 build under qemu on a loaded machine: a box answered by its
// keys took 21 s there.)
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "ui/core/routine.h"
#include "ui/msgbox/skin_message_box.h"

class MessageBoxFixture : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    watchdog_ = StartThreadTimer(120000, [this](RoutineArgs) -> RoutineWord {
      ADD_FAILURE() << "a box was still open";
      for (int n = 1; n <= pool_.Count(); ++n)
        if (pool_.At(n).IsBusy()) PostMessageA(pool_.At(n).Handle(), WM_CLOSE, 0, 0);
      return 0;
    });
  }
  void TearDown() override {
    StopThreadTimer(watchdog_);
    HostFixture::TearDown();
  }
  MessageBoxPool pool_;
  UINT_PTR watchdog_ = 0;
};
