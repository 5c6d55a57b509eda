// libcurl is loaded by name when the first web request is made: a missing or wrong library is refused
// with its reason, never half-used.
#include "platform/CurlLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

struct RefusedLibrary
{
    const char* file;
    const char* reason; // a part of the reason given
};

class CurlLibraryRefusal : public testing::TestWithParam<RefusedLibrary>
{
};

TEST_P(CurlLibraryRefusal, IsRefusedWithItsReasonAndNothingResolved)
{
    CurlLibrary api;
    QString why;
    EXPECT_FALSE(CurlLibrary::Open(GetParam().file, api, why));
    EXPECT_TRUE(why.contains(QLatin1String(GetParam().reason))) << why.toStdString();
    // Nothing of a refused library can be called by mistake.
    EXPECT_EQ(api.easy_init, nullptr);
    EXPECT_EQ(api.global_init, nullptr);
    EXPECT_EQ(api.multi_perform, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, CurlLibraryRefusal,
                         testing::Values(RefusedLibrary{"libcurl-absent.so.4", "libcurl-absent.so.4"},
                                         // A real library, but not libcurl: its first function is missing.
                                         RefusedLibrary{"libc.so.6", "curl_global_init"},
                                         RefusedLibrary{"/dev/null", "/dev/null"}));

TEST(CurlLibrary, TheSystemLibraryHasEveryFunction)
{
    CurlLibrary api;
    QString why;
    ASSERT_TRUE(CurlLibrary::Open(CurlLibrary::kFileName, api, why)) << why.toStdString();
    const void* functions[] = {
        reinterpret_cast<const void*>(api.global_init),      reinterpret_cast<const void*>(api.version_info),
        reinterpret_cast<const void*>(api.easy_init),        reinterpret_cast<const void*>(api.easy_cleanup),
        reinterpret_cast<const void*>(api.easy_setopt),      reinterpret_cast<const void*>(api.easy_getinfo),
        reinterpret_cast<const void*>(api.easy_strerror),    reinterpret_cast<const void*>(api.multi_init),
        reinterpret_cast<const void*>(api.multi_cleanup),    reinterpret_cast<const void*>(api.multi_add_handle),
        reinterpret_cast<const void*>(api.multi_remove_handle), reinterpret_cast<const void*>(api.multi_perform),
        reinterpret_cast<const void*>(api.multi_poll),       reinterpret_cast<const void*>(api.multi_info_read),
        reinterpret_cast<const void*>(api.multi_strerror),   reinterpret_cast<const void*>(api.share_init),
        reinterpret_cast<const void*>(api.share_setopt),     reinterpret_cast<const void*>(api.share_cleanup),
        reinterpret_cast<const void*>(api.slist_append),     reinterpret_cast<const void*>(api.slist_free_all),
    };
    for (const void* f : functions)
        EXPECT_NE(f, nullptr);
    EXPECT_GE(api.version_info(CURLVERSION_NOW)->version_num, CurlLibrary::kMinVersion);
    EXPECT_STREQ(api.easy_strerror(CURLE_OK), "No error");
}

} // namespace
