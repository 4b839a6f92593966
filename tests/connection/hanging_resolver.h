#pragma once
// The test program's getaddrinfo: a lookup of HANGING_HOST by name sleeps for
// HANGING_LOOKUP_SECONDS and then fails, as behind a name server that never
// answers; numeric lookups and every other host go to the system resolver.

constexpr const char* HANGING_HOST = "hanging-dns.test";
constexpr int HANGING_LOOKUP_SECONDS = 20;
