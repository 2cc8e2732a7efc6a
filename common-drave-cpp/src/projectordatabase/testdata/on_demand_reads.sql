-- Texture images and schema notes for the on-demand reads.
CREATE TABLE Texture (IdTexture INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE,
  FileName TEXT, MimeType TEXT, FileData BLOB);
INSERT INTO Texture VALUES
  (7, 'Chassis grain', 'grain.png', 'image/png', X'89504E470D0A1A0A00FF'),
  (8, 'Absent image', 'absent.png', 'image/png', NULL),
  (9, 'Empty image', 'empty.png', 'image/png', X''),
  (10, 'Bare image', NULL, NULL, X'01'),
  (11, 'A first label', 'a.jpg', 'image/jpeg', X'FFD8FFE0');
CREATE TABLE SchemaMetadata (TableName TEXT NOT NULL, ColumnName TEXT NOT NULL, Description TEXT,
  PRIMARY KEY (TableName, ColumnName));
INSERT INTO SchemaMetadata VALUES
  ('relations', 'ImageCirclePolygon', 'Image circle as a JSON array'),
  ('projectors', 'Width', NULL),
  ('projectors', 'HasQuadPixelDrive', 'Pixel shifting');
