// The window tests run on one thread of the single-threaded apartment, as the window does.
#include <gtest/gtest.h>

#include <objbase.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int status = RUN_ALL_TESTS();
    CoUninitialize();
    return status;
}
