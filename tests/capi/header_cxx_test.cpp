// The C interface's header compiled as C++ (the C test program compiles it as
// C), with every warning an error: it must need nothing but itself.
#include <kestrix/kestrix_c.h>

#include <type_traits>

static_assert(std::is_standard_layout_v<kx_call_info> && std::is_trivial_v<kx_call_info>);
static_assert(std::is_standard_layout_v<kx_login> && std::is_trivial_v<kx_login>);
static_assert(sizeof(kx_call_info::code) == KX_CODE_SIZE && sizeof(kx_call_info::orders) == KX_MAX_ORDERS * KX_ORDER_NO_SIZE);
