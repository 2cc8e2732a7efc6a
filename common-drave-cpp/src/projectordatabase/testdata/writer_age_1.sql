-- The oldest layout of the writable database, applied on top of the sample's
-- base tables: chassis colours still named ProjectorColor, one legacy light
-- loss per lens, accessory sizes, link flags, and the first AccessoryFrame
-- (old frame code, 2 a full frame, and one stack maximum).
PRAGMA user_version = 1001;
CREATE TABLE ProjectorColor (IdProjectorColor INTEGER PRIMARY KEY AUTOINCREMENT, Label TEXT NOT NULL UNIQUE);
ALTER TABLE Projectors ADD COLUMN IdProjectorColor INTEGER REFERENCES ProjectorColor(IdProjectorColor);
ALTER TABLE Lenses ADD COLUMN LuminosityLoss REAL;
ALTER TABLE Accessories ADD COLUMN Width REAL;
ALTER TABLE Accessories ADD COLUMN Height REAL;
ALTER TABLE Accessories ADD COLUMN Depth REAL;
ALTER TABLE RelationAccessories ADD COLUMN IsRequired INTEGER;
ALTER TABLE RelationAccessories ADD COLUMN IsDefault INTEGER;
ALTER TABLE ProjectorAccessories ADD COLUMN IsDefault INTEGER;
CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, FrameType INTEGER, StackMax INTEGER, StackHeight REAL);

INSERT INTO ProjectorColor (Label) VALUES ('Black'), ('Silver');
INSERT INTO Brands (IdBrand, Label) VALUES (1, 'Aurora Lumen');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, IdProjectorColor) VALUES (1, 1, 'Beam 200', 'B-200', 2);
INSERT INTO Lenses (IdLens, Ref, Label, LuminosityLoss) VALUES
  (10, 'LX-10', 'Zoom 10', 0.15), (11, 'LX-11', 'Zoom 11', 0), (12, 'LX-12', 'Zoom 12', NULL);
INSERT INTO Relations (IdProjector, IdLens, IsDefault) VALUES (1, 10, 1), (1, 11, 0), (1, 12, 0);
INSERT INTO Accessories (IdAccessory, Label, Width, Height, Depth) VALUES
  (7, 'Rigging frame', 1.0, 0.2, 1.2), (8, 'Stack frame', NULL, NULL, NULL), (9, 'Ceiling frame', NULL, NULL, NULL);
INSERT INTO AccessoryFrame VALUES (7, 2, 3, 0.25), (8, 1, 4, NULL), (9, NULL, NULL, 0.5);
INSERT INTO RelationAccessories VALUES (1, 10, 7, 1, 0);
INSERT INTO ProjectorAccessories VALUES (1, 8, 1);
