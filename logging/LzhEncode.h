#pragma once
// The "-lh5-" compressor of the log dump: LZSS over an 8 KiB window, then static Huffman codes in
// blocks, as the LHA archiver's method has it. One input (read through a function) becomes one
// stream (written through a function) with no header, name, size or check value of its own.
#include <cstddef>

// Bytes placed in the buffer; 0 (or less) at the end of the input.
using LzhReadFunction = int (*)(unsigned char* buffer, int count);
// Bytes taken; any other number than count marks the stream as failed.
using LzhWriteFunction = int (*)(const unsigned char* data, int count);
using LzhAllocFunction = void* (*)(size_t size);
using LzhFreeFunction = void (*)(void* memory);

// 0 when the stream has been written (also after a write failure, which ends it early); 1 when
// the working memory cannot be obtained (nothing is read or written then). The working memory
// is fixed whatever the input's size and comes from the caller's functions. One compression
// runs at a time in the process: a second caller waits.
int LzhEncode(LzhReadFunction read, LzhWriteFunction write, LzhAllocFunction allocate,
              LzhFreeFunction release);

// The Huffman code lengths of the symbols with a non-zero frequency (n at most 510), held to the
// method's 16 bits: counts[b] (b from 0 to 16) is the number of codes of b bits. Part of the
// compressor, open for its tests.
void LzhCountCodeLengths(const unsigned short* freq, int n, unsigned* counts);
