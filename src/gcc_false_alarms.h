// GCC 12 at -O3 warns (-Wrestrict) of overlapping copies in the std::string code it inlines,
// copies that cannot overlap: a false alarm of that compiler. These brackets silence it for
// the lines where it arises, and only there; other compilers see nothing.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define VARNOLL_RESTRICT_ALARM_OFF \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define VARNOLL_RESTRICT_ALARM_ON _Pragma("GCC diagnostic pop")
#else
#define VARNOLL_RESTRICT_ALARM_OFF
#define VARNOLL_RESTRICT_ALARM_ON
#endif
