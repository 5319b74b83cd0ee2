// Included before every source that sees Boost in the Windows trees.
//
// Boost.Serialization marks the members of its serializer templates, its singletons and its
// wide-character conversion facet __declspec(dllexport) on Windows, to keep an optimising linker
// from dropping them. A program exports nothing, yet every one that instantiates those templates
// would carry an export table naming them, and each export would be kept alive. Our serializers
// are kept by the static objects that create them, so the marks are dropped here, as Boost itself
// leaves them empty on other systems.
#pragma once
#include <boost/serialization/force_include.hpp>
#undef BOOST_DLLEXPORT
#define BOOST_DLLEXPORT

#include <boost/config.hpp>
#pragma push_macro("BOOST_SYMBOL_EXPORT")
#undef BOOST_SYMBOL_EXPORT
#define BOOST_SYMBOL_EXPORT
#include <boost/archive/codecvt_null.hpp>
#pragma pop_macro("BOOST_SYMBOL_EXPORT")
