/*
 * Declares a table of named constants, each with two values to compare, and its row count.
 */
#pragma once

struct EnumRow {
  const char* name;
  unsigned long long registryValue;
  unsigned long long headerValue;
};

extern const EnumRow kRegistryEnums[];
extern const int kRegistryEnumCount;
