# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# Hardening as Debian builds every package (dpkg-buildflags with
# hardening=+all), for every target of ours through getgroups_build_flags:
# stack protector and clash protection, fortified libc calls, format checks,
# control-flow protection for the machine, and a read-only GOT bound at
# start (relro, now). Executables are PIE by the compilers' default; the
# static build stays a plain static executable.
add_library(getgroups_hardening INTERFACE)
if(GETGROUPS_HARDEN)
  include(CheckCXXCompilerFlag)
  target_compile_options(getgroups_hardening INTERFACE
    -fstack-protector-strong -Wformat -Werror=format-security)
  # Not every compiler has these for every machine (clang 14 has no stack
  # clash protection for aarch64).
  set(hardening_flags -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    list(APPEND hardening_flags -fcf-protection)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    list(APPEND hardening_flags -mbranch-protection=standard)
  endif()
  foreach(flag IN LISTS hardening_flags)
    string(MAKE_C_IDENTIFIER "GETGROUPS_HAS${flag}" supported)
    check_cxx_compiler_flag("-Werror ${flag}" ${supported})
    if(${supported})
      target_compile_options(getgroups_hardening INTERFACE ${flag})
    else()
      message(STATUS "Hardening: ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} has no ${flag} for ${CMAKE_SYSTEM_PROCESSOR}")
    endif()
  endforeach()
  # Fortification needs the optimiser. Level 2 is what dpkg-buildflags asks
  # for; a compiler that defines a level of at least that when optimising
  # (some define 3) keeps its own.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -O2)
  check_cxx_source_compiles([[
#if !defined(_FORTIFY_SOURCE) || _FORTIFY_SOURCE < 2
#error below level 2
#endif
int main() { return 0; }]] GETGROUPS_COMPILER_FORTIFIES)
  unset(CMAKE_REQUIRED_FLAGS)
  if(GETGROUPS_COMPILER_FORTIFIES)
    message(STATUS "Hardening: the compiler's own _FORTIFY_SOURCE level is kept")
  else()
    target_compile_options(getgroups_hardening INTERFACE
      $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  endif()
  target_link_options(getgroups_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
