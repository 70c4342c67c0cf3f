/* Writes the code page 932 table that the WebAssembly build's code page
 * conversions use, from the C library's own conversion (glibc's CP932):
 * runs of codes that stand for consecutive characters, each
 *   {first code, first character, count, round trip}
 * where round trip tells that the character converts back to the same code.
 *
 *   cc platform/tools/cp932_table.c -o cp932_table && ./cp932_table > platform/include/platform/cp932_table.inc
 */
#include <iconv.h>
#include <stdio.h>
#include <string.h>

static iconv_t decode, encode;

/* The character of one code, 0 when it has none; *back tells a round trip. */
static unsigned Character(unsigned code, int* back)
{
    unsigned char bytes[2] = {(unsigned char)(code >> 8), (unsigned char)(code & 0xFF)};
    size_t len = code > 0xFF ? 2 : 1;
    char* in = (char*)bytes + 2 - len;
    size_t inLeft = len;
    unsigned wide[4];
    char* out = (char*)wide;
    size_t outLeft = sizeof wide;
    iconv(decode, NULL, NULL, NULL, NULL);
    if (iconv(decode, &in, &inLeft, &out, &outLeft) == (size_t)-1 || inLeft != 0 || outLeft != sizeof wide - 4) return 0;
    char again[8];
    char* from = (char*)wide;
    size_t fromLeft = 4;
    char* to = again;
    size_t toLeft = sizeof again;
    iconv(encode, NULL, NULL, NULL, NULL);
    *back = iconv(encode, &from, &fromLeft, &to, &toLeft) != (size_t)-1 && sizeof again - toLeft == len &&
            memcmp(again, bytes + 2 - len, len) == 0;
    return wide[0];
}

int main(void)
{
    decode = iconv_open("UTF-32LE", "CP932");
    encode = iconv_open("CP932", "UTF-32LE");
    if (decode == (iconv_t)-1 || encode == (iconv_t)-1) return 1;
    printf("// Code page 932 as glibc converts it: {first code, first character, count,\n"
           "// round trip}.  Made by platform/tools/cp932_table.c.\n");
    unsigned first = 0, start = 0, count = 0;
    int firstBack = 0;
    for (unsigned code = 1; code < 65536; ++code) {
        if (code > 0xFF && code < 0x8000) code = 0x8000;
        int back = 0;
        const unsigned c = Character(code, &back);
        if (count > 0 && c != 0 && code == first + count && c == start + count && back == firstBack) {
            ++count;
            continue;
        }
        if (count > 0) printf("{0x%X, 0x%X, %u, %d},\n", first, start, count, firstBack);
        count = 0;
        if (c != 0) {
            first = code;
            start = c;
            count = 1;
            firstBack = back;
        }
    }
    if (count > 0) printf("{0x%X, 0x%X, %u, %d},\n", first, start, count, firstBack);
    return 0;
}
