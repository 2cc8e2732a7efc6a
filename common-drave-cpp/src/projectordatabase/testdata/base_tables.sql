-- Every table except Series, Projectors, Lenses, Relations and AccessoryFrame,
-- in the newest layout, with a few rows.
CREATE TABLE Brands (IdBrand INTEGER PRIMARY KEY, Label TEXT NOT NULL);
INSERT INTO Brands VALUES (2, 'Zephyr Optics'), (1, 'Aurora Lumen');
CREATE TABLE ChassisColor (IdChassisColor INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
INSERT INTO ChassisColor (Label) VALUES ('Black'), ('White');
CREATE TABLE LensMounting (IdLensMounting INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
INSERT INTO LensMounting (Label) VALUES ('Interchangeable'), ('Built-In');
CREATE TABLE ChipTechnology (IdChipTechnology INTEGER PRIMARY KEY, Label TEXT);
INSERT INTO ChipTechnology VALUES (1, 'DLP'), (2, '3LCD');
CREATE TABLE LampType (IdLampType INTEGER PRIMARY KEY, Label TEXT);
INSERT INTO LampType VALUES (1, 'Laser'), (2, 'Lamp');
CREATE TABLE LensType (IdLensType INTEGER PRIMARY KEY, Label TEXT);
INSERT INTO LensType VALUES (1, 'Zoom'), (2, 'Fixed');
CREATE TABLE AccessoryType (IdAccessoryType INTEGER PRIMARY KEY, Label TEXT);
INSERT INTO AccessoryType VALUES (1, 'Frame'), (2, 'Filter');
CREATE TABLE FrameType (IdFrameType INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
INSERT INTO FrameType VALUES (2, 'Half frame'), (1, 'Full frame');
CREATE TABLE Accessories (IdAccessory INTEGER PRIMARY KEY, Label TEXT, Ref TEXT, IdAccessoryType INTEGER,
  IdBrand INTEGER, Model3DName TEXT, IdPbrMaterial INTEGER, Weight REAL);
INSERT INTO Accessories VALUES
  (100, 'Rigging frame', 'RF-1', 1, 1, 'rf1', 3, 12.5),
  (101, 'Stack frame', 'SF-2', 1, 1, NULL, NULL, NULL),
  (102, 'Half frame', 'HF-3', 1, 2, NULL, NULL, 4),
  (103, 'Blue filter', 'BF-4', 2, 2, NULL, NULL, 0.3);
CREATE TABLE RelationAccessories (IdProjector INTEGER, IdLens INTEGER, IdAccessory INTEGER);
INSERT INTO RelationAccessories VALUES (1, 11, 103), (1, 10, 103), (1, 10, 100);
CREATE TABLE ProjectorAccessories (IdProjector INTEGER, IdAccessory INTEGER);
INSERT INTO ProjectorAccessories VALUES (2, 101), (1, 100), (1, 101);
CREATE TABLE RelationAccessoryConflict (IdProjector INTEGER NOT NULL, IdLens INTEGER NOT NULL,
  IdAccessory INTEGER NOT NULL, ConflictType INTEGER NOT NULL, PRIMARY KEY (IdProjector, IdLens, IdAccessory));
INSERT INTO RelationAccessoryConflict VALUES (1, 10, 103, 2), (1, 10, 100, 1);
CREATE TABLE PbrMaterial (IdPbrMaterial INTEGER PRIMARY KEY, Label TEXT, AlbedoTextureId INTEGER,
  AlbedoColor TEXT, NormalTextureId INTEGER, RoughnessTextureId INTEGER, RoughnessValue REAL,
  MetalnessTextureId INTEGER, MetalnessValue REAL, OcclusionTextureId INTEGER, EmissiveTextureId INTEGER,
  EmissiveColor TEXT, EmissiveIntensity REAL);
INSERT INTO PbrMaterial VALUES
  (3, 'Matte black', 7, '#101010', 8, NULL, 0.8, NULL, 0.1, NULL, NULL, NULL, NULL),
  (1, 'Lens glass', NULL, '#203040', NULL, NULL, NULL, NULL, NULL, NULL, 9, '#ffffff', 2.5);
CREATE TABLE Model3DMaterial (Model3DName TEXT NOT NULL, SlotIndex INTEGER NOT NULL, SlotName TEXT,
  IdPbrMaterial INTEGER, IdPbrMaterialOn INTEGER, PRIMARY KEY (Model3DName, SlotIndex));
INSERT INTO Model3DMaterial VALUES ('body_a', 1, 'Lens', 1, NULL), ('body_a', 0, 'Chassis', 3, 1),
  ('body_b', 0, NULL, NULL, NULL);
