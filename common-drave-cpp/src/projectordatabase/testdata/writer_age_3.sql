-- A late age of the writable database, on top of the sample's base tables:
-- everything of the newest layout except AccessoryFrame, whose stack maxima
-- this age declared NOT NULL.
PRAGMA user_version = 1009;
CREATE TABLE ChassisColor (IdChassisColor INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
ALTER TABLE Projectors ADD COLUMN IdChassisColor INTEGER REFERENCES ChassisColor(IdChassisColor);
CREATE TABLE LensMounting (IdLensMounting INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
ALTER TABLE Projectors ADD COLUMN IdLensMounting INTEGER REFERENCES LensMounting(IdLensMounting);
CREATE TABLE Series (IdSerie INTEGER PRIMARY KEY AUTOINCREMENT, IdBrand INTEGER NOT NULL REFERENCES Brands(IdBrand),
  Label TEXT NOT NULL, UNIQUE(IdBrand, Label));
ALTER TABLE Projectors ADD COLUMN IdSerie INTEGER REFERENCES Series(IdSerie);
ALTER TABLE Relations ADD COLUMN PriorityLensesRange INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Relations ADD COLUMN LuminosityLossW REAL;
ALTER TABLE Relations ADD COLUMN LuminosityLossT REAL;
CREATE TABLE Model3DMaterial (Model3DName TEXT NOT NULL, SlotIndex INTEGER NOT NULL, SlotName TEXT,
  IdPbrMaterial INTEGER, IdPbrMaterialOn INTEGER, PRIMARY KEY (Model3DName, SlotIndex));
CREATE INDEX idx_Model3DMaterial_IdPbrMaterial ON Model3DMaterial(IdPbrMaterial);
CREATE TABLE FrameType (IdFrameType INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY REFERENCES Accessories(IdAccessory) ON DELETE CASCADE,
  IdFrameType INTEGER NOT NULL DEFAULT 1 REFERENCES FrameType(IdFrameType),
  StackMaxTableMount INTEGER NOT NULL, StackMaxCeilingMount INTEGER NOT NULL, StackHeight REAL);
CREATE TABLE RelationAccessoryConflict (IdProjector INTEGER NOT NULL, IdLens INTEGER NOT NULL,
  IdAccessory INTEGER NOT NULL REFERENCES Accessories(IdAccessory) ON DELETE CASCADE, ConflictType INTEGER NOT NULL,
  PRIMARY KEY (IdProjector, IdLens, IdAccessory),
  FOREIGN KEY (IdProjector, IdLens) REFERENCES Relations(IdProjector, IdLens) ON DELETE CASCADE);
CREATE INDEX idx_RelationAccessoryConflict_IdAccessory ON RelationAccessoryConflict(IdAccessory);
CREATE TABLE SchemaMetadata (TableName TEXT NOT NULL, ColumnName TEXT NOT NULL, Description TEXT,
  PRIMARY KEY (TableName, ColumnName));

INSERT INTO FrameType VALUES (1, 'Full frame'), (2, 'Half frame');
INSERT INTO Brands (IdBrand, Label) VALUES (1, 'Aurora Lumen');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref) VALUES (1, 1, 'Beam 200', 'B-200');
INSERT INTO Lenses (IdLens, Ref, Label) VALUES (10, 'LX-10', 'Zoom 10');
INSERT INTO Relations (IdProjector, IdLens, LuminosityLossW, LuminosityLossT) VALUES (1, 10, 0.1, NULL);
INSERT INTO Accessories (IdAccessory, Label) VALUES (7, 'Rigging frame'), (8, 'Stack frame');
INSERT INTO AccessoryFrame VALUES (7, 2, 3, 2, 0.25), (8, 1, 1, 4, NULL);
INSERT INTO RelationAccessoryConflict VALUES (1, 10, 7, 2);
