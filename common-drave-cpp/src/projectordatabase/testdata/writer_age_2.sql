-- A middle age of the writable database, on top of the sample's base tables:
-- chassis colours and lens mountings in place, lens losses as a wide/tele
-- pair on Lenses, lens priorities on relations, frame type ids with one
-- stack maximum, model slots without their lit material, and column notes
-- of the losses still kept under 'lenses'.
PRAGMA user_version = 1005;
CREATE TABLE ChassisColor (IdChassisColor INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
ALTER TABLE Projectors ADD COLUMN IdChassisColor INTEGER REFERENCES ChassisColor(IdChassisColor);
CREATE TABLE LensMounting (IdLensMounting INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
ALTER TABLE Projectors ADD COLUMN IdLensMounting INTEGER REFERENCES LensMounting(IdLensMounting);
ALTER TABLE Relations ADD COLUMN PriorityLensesRange INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Lenses ADD COLUMN LuminosityLossW REAL;
ALTER TABLE Lenses ADD COLUMN LuminosityLossT REAL;
CREATE TABLE FrameType (IdFrameType INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY REFERENCES Accessories(IdAccessory) ON DELETE CASCADE,
  IdFrameType INTEGER NOT NULL DEFAULT 1 REFERENCES FrameType(IdFrameType), StackMax INTEGER, StackHeight REAL);
CREATE TABLE Model3DMaterial (Model3DName TEXT NOT NULL, SlotIndex INTEGER NOT NULL, SlotName TEXT,
  IdPbrMaterial INTEGER, PRIMARY KEY (Model3DName, SlotIndex));
CREATE TABLE SchemaMetadata (TableName TEXT NOT NULL, ColumnName TEXT NOT NULL, Description TEXT,
  PRIMARY KEY (TableName, ColumnName));

INSERT INTO ChassisColor (Label) VALUES ('White');
INSERT INTO FrameType VALUES (1, 'Full frame'), (2, 'Half frame');
INSERT INTO Brands (IdBrand, Label) VALUES (1, 'Aurora Lumen');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, IdChassisColor) VALUES (1, 1, 'Beam 200', 'B-200', 1);
INSERT INTO Lenses (IdLens, Ref, Label, LuminosityLossW, LuminosityLossT) VALUES
  (10, 'LX-10', 'Zoom 10', 0.1, 0.2), (11, 'LX-11', 'Zoom 11', NULL, 0.3), (12, 'LX-12', 'Zoom 12', NULL, NULL);
INSERT INTO Relations (IdProjector, IdLens, PriorityLensesRange) VALUES (1, 10, 2), (1, 11, 0), (1, 12, 1);
INSERT INTO Accessories (IdAccessory, Label) VALUES (7, 'Rigging frame'), (8, 'Stack frame');
INSERT INTO AccessoryFrame VALUES (7, 1, 3, 0.25), (8, 2, NULL, NULL);
INSERT INTO Model3DMaterial VALUES ('body_a', 0, 'Chassis', 1);
INSERT INTO SchemaMetadata VALUES
  ('lenses', 'LuminosityLossW', 'old wide'),
  ('lenses', 'LuminosityLossT', 'old tele'),
  ('relations', 'LuminosityLossT', 'relation tele'),
  ('lenses', 'Label', 'Lens name');
