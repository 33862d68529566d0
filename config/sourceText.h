// What text editors leave in a configuration source that the reader has to
// see through or show: a byte-order mark before the first line, and bytes
// that print as nothing, or as something else, on a terminal.
#ifndef LAUNCHER_CONFIG_SOURCETEXT_H
#define LAUNCHER_CONFIG_SOURCETEXT_H

// Returns `text` past the UTF-8 byte-order mark (the bytes EF BB BF) that
// some editors write at its start, or `text` itself when it has none. The
// result points into `text`, which stays with its owner.
char* skipByteOrderMark(char* text);

// Returns a new string: `text` with every byte that does not show as itself
// on a terminal (control characters, DEL and every byte from 0x80 up) written
// as "\x" and two upper-case hexadecimal digits, and a backslash written as
// "\\" so that an escape cannot be mistaken for typed text. Printable ASCII
// is copied unchanged. The caller frees the result.
char* createVisibleText(const char* text);

#endif
