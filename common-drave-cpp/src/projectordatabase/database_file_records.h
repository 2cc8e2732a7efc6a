#pragma once

// Records of the reads that go to the database file on demand: texture
// images, the model and texture listings and the schema's column notes.

#include <cstdint>
#include <string>
#include <vector>

namespace common_drave {

struct TextureBlob {
  std::string FileName;
  std::string MimeType;
  std::vector<uint8_t> FileData;
};

struct Model3DInfo {
  std::string Model3DName;
  std::string FileFormat;
  int64_t ByteLength = 0;  // SQLite's LENGTH: characters for text, bytes for a blob
  std::string CreatedAt;
};

struct TextureInfo {
  int32_t IdTexture = 0;
  std::string Label;
  std::string FileName;
  std::string MimeType;
  int64_t ByteLength = 0;  // SQLite's LENGTH of the image data
};

struct SchemaMetadataRow {
  std::string TableName;
  std::string ColumnName;
  std::string Description;
};

}  // namespace common_drave
