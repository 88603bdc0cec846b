/* Prints a Paradox table through pxlib's reading calls, one item a line:
 *   version N / codepage N / field NAME-HEX TYPE LENGTH DECIMALS
 *   record, then one value line per field: "null", or the value
 *   (alpha and blobs as hex of their bytes, dates as y-m-d, times as
 *   milliseconds, numbers and time stamps as %.17g, BCD as text).
 * pxlib's blob-file reader aborts on a file of whole 4 KB blocks, so it
 * reads memos from a copy of the ".mb" file made one byte longer. */
#include <paradox.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* pxlib keeps a few allocations of its own past PX_delete; a sanitized
 * build of this reader does not count them. */
const char *__asan_default_options(void) { return "detect_leaks=0"; }

static int failed = 0;
static void on_error(pxdoc_t* p, int type, const char* msg, void* data) {
  (void)p;
  (void)data;
  if (strstr(msg, "multiple of 4kB") != NULL) return; /* the copy's extra byte */
  fprintf(stderr, "pxlib %d: %s\n", type, msg);
  if (type != PX_Warning) failed = 1;
}

static void hex(const char* bytes, int n) {
  for (int i = 0; i < n; ++i) printf("%02x", (unsigned char)bytes[i]);
  printf("\n");
}

static int copy_longer(const char* from, const char* to) {
  FILE* in = fopen(from, "rb");
  if (in == NULL) return 0;
  FILE* out = fopen(to, "wb");
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
  fputc(0, out);
  fclose(in);
  fclose(out);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pxdoc_t* doc = PX_new2(on_error, NULL, NULL, NULL);
  if (PX_open_file(doc, argv[1]) < 0) return 1;
  if (argc > 3 && copy_longer(argv[2], argv[3])) PX_set_blob_file(doc, argv[3]);
  printf("version %d\ncodepage %d\n", doc->px_head->px_fileversion, doc->px_head->px_doscodepage);
  const int count = PX_get_num_fields(doc);
  pxfield_t* fields = PX_get_fields(doc);
  for (int i = 0; i < count; ++i) {
    printf("field ");
    for (const char* c = fields[i].px_fname; *c; ++c) printf("%02x", (unsigned char)*c);
    printf(" %d %d %d\n", fields[i].px_ftype, fields[i].px_flen, fields[i].px_fdc);
  }
  char* record = malloc(PX_get_recordsize(doc));
  for (int r = 0; r < PX_get_num_records(doc); ++r) {
    if (PX_get_record(doc, r, record) == NULL) return 1;
    printf("record\n");
    int offset = 0;
    for (int i = 0; i < count; ++i) {
      char* data = record + offset;
      const int len = fields[i].px_flen;
      offset += len;
      long l = 0;
      short s = 0;
      double d = 0;
      char b = 0;
      char* text = NULL;
      int mod = 0, size = 0, got = 0;
      int blank = 1; /* a blank value is all zero bytes */
      for (int k = 0; k < len; ++k) blank = blank && data[k] == 0;
      if (blank) {
        printf("null\n");
        continue;
      }
      switch (fields[i].px_ftype) {
        case pxfAlpha:
          got = PX_get_data_alpha(doc, data, len, &text);
          if (got > 0) hex(text, (int)strlen(text));
          break;
        case pxfShort:
          got = PX_get_data_short(doc, data, len, &s);
          if (got > 0) printf("%d\n", s);
          break;
        case pxfLong:
        case pxfAutoInc:
        case pxfTime:
          got = PX_get_data_long(doc, data, len, &l);
          if (got > 0) printf("%ld\n", l);
          break;
        case pxfDate:
          got = PX_get_data_long(doc, data, len, &l);
          if (got > 0) {
            int y, m, dd;
            PX_SdnToGregorian(l + 1721425, &y, &m, &dd);
            printf("%04d-%02d-%02d\n", y, m, dd);
          }
          break;
        case pxfNumber:
        case pxfCurrency:
        case pxfTimestamp:
          got = PX_get_data_double(doc, data, len, &d);
          if (got > 0) printf("%.17g\n", d);
          break;
        case pxfLogical:
          got = PX_get_data_byte(doc, data, len, &b);
          if (got > 0) printf("%d\n", b);
          break;
        case pxfBCD:
          got = PX_get_data_bcd(doc, (unsigned char*)data, fields[i].px_fdc, &text);
          if (got > 0) printf("%s\n", text);
          break;
        default:
          got = PX_get_data_blob(doc, data, len, &mod, &size, &text);
          if (got > 0 && text != NULL) hex(text, size);
          if (got > 0 && text == NULL) got = 0;
      }
      if (got <= 0) printf("null\n");
      if (text != NULL) doc->free(doc, text);
    }
  }
  free(record);
  PX_close(doc);
  PX_delete(doc);
  return failed;
}
