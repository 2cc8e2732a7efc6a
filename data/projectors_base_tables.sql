-- Base tables of the sample projector database. The columns and tables that
-- the schema upgrades add (chassis colours, lens mountings, series, lens
-- priorities and losses of relations, model material slots, frame types,
-- accessory frames and conflicts, column descriptions) are not declared here:
-- ProjectorDatabaseWriter::Open creates them when the build opens the file.
CREATE TABLE Brands (
  IdBrand INTEGER PRIMARY KEY AUTOINCREMENT,
  Label TEXT NOT NULL UNIQUE);
CREATE TABLE ChipTechnology (
  IdChipTechnology INTEGER PRIMARY KEY AUTOINCREMENT,
  Label TEXT NOT NULL UNIQUE);
CREATE TABLE LampType (
  IdLampType INTEGER PRIMARY KEY AUTOINCREMENT,
  Label TEXT NOT NULL UNIQUE);
CREATE TABLE LensType (
  IdLensType INTEGER PRIMARY KEY AUTOINCREMENT,
  Label TEXT NOT NULL UNIQUE);
CREATE TABLE AccessoryType (
  IdAccessoryType INTEGER PRIMARY KEY AUTOINCREMENT,
  Label TEXT NOT NULL UNIQUE);
CREATE TABLE PbrMaterial (
  IdPbrMaterial INTEGER PRIMARY KEY AUTOINCREMENT,
  Label TEXT NOT NULL,
  AlbedoTextureId INTEGER,
  AlbedoColor TEXT,
  NormalTextureId INTEGER,
  RoughnessTextureId INTEGER,
  RoughnessValue REAL,
  MetalnessTextureId INTEGER,
  MetalnessValue REAL,
  OcclusionTextureId INTEGER,
  EmissiveTextureId INTEGER,
  EmissiveColor TEXT,
  EmissiveIntensity REAL);
CREATE TABLE Texture (
  IdTexture INTEGER PRIMARY KEY AUTOINCREMENT,
  Label TEXT NOT NULL UNIQUE,
  FileName TEXT,
  MimeType TEXT,
  FileData BLOB);
CREATE TABLE Model3D (
  Model3DName TEXT PRIMARY KEY,
  ModelFile TEXT,
  FileFormat TEXT,
  CreatedAt TEXT);
CREATE TABLE Projectors (
  IdProjector INTEGER PRIMARY KEY AUTOINCREMENT,
  IdBrand INTEGER NOT NULL REFERENCES Brands(IdBrand),
  Label TEXT NOT NULL,
  Ref TEXT,
  MatrixH INTEGER,
  MatrixV INTEGER,
  Width REAL,
  Height REAL,
  Depth REAL,
  Model3DName TEXT,
  StackMaxWNF INTEGER,
  IdChipTechnology TEXT,
  ChipSizeD REAL,
  IdLampType TEXT,
  LumensNormalISO REAL,
  LumensNormalANSI REAL,
  LumensEcoISO REAL,
  LumensEcoANSI REAL,
  ImageRatioH REAL,
  ImageRatioV REAL,
  Weight REAL,
  PowerNormal220 REAL,
  PowerEco220 REAL,
  HasQuadPixelDrive INTEGER NOT NULL DEFAULT 0,
  IdPbrMaterial INTEGER REFERENCES PbrMaterial(IdPbrMaterial),
  RefreshRate REAL,
  ContrastRatio INTEGER,
  VInclination REAL,
  HInclination REAL,
  PowerStrike220 REAL,
  ChipSizeL REAL,
  StackHeightWNF REAL);
CREATE TABLE Lenses (
  IdLens INTEGER PRIMARY KEY AUTOINCREMENT,
  Ref TEXT,
  Label TEXT,
  Model3DName TEXT,
  IdBrand INTEGER REFERENCES Brands(IdBrand),
  Weight REAL,
  IdPbrMaterial INTEGER REFERENCES PbrMaterial(IdPbrMaterial),
  IdLensType INTEGER REFERENCES LensType(IdLensType),
  MinFValue REAL,
  MaxFValue REAL);
CREATE TABLE Relations (
  IdProjector INTEGER NOT NULL REFERENCES Projectors(IdProjector) ON DELETE CASCADE,
  IdLens INTEGER NOT NULL REFERENCES Lenses(IdLens) ON DELETE CASCADE,
  CommercialRatioMin REAL,
  CommercialRatioMax REAL,
  FormulaRatioLWSW TEXT,
  FormulaRatioLTSW TEXT,
  FormulaRatioLWL TEXT,
  FormulaRatioLTL TEXT,
  ImageCirclePolygon TEXT,
  IsDefault INTEGER NOT NULL DEFAULT 0,
  CenterLensX REAL,
  CenterLensY REAL,
  PRIMARY KEY (IdProjector, IdLens));
CREATE TABLE Accessories (
  IdAccessory INTEGER PRIMARY KEY AUTOINCREMENT,
  Label TEXT NOT NULL,
  Ref TEXT,
  IdAccessoryType INTEGER REFERENCES AccessoryType(IdAccessoryType),
  IdBrand INTEGER REFERENCES Brands(IdBrand),
  Model3DName TEXT,
  IdPbrMaterial INTEGER REFERENCES PbrMaterial(IdPbrMaterial),
  Weight REAL);
CREATE TABLE RelationAccessories (
  IdProjector INTEGER NOT NULL,
  IdLens INTEGER NOT NULL,
  IdAccessory INTEGER NOT NULL REFERENCES Accessories(IdAccessory) ON DELETE CASCADE,
  PRIMARY KEY (IdProjector, IdLens, IdAccessory),
  FOREIGN KEY (IdProjector, IdLens) REFERENCES Relations(IdProjector, IdLens) ON DELETE CASCADE);
CREATE TABLE ProjectorAccessories (
  IdProjector INTEGER NOT NULL REFERENCES Projectors(IdProjector) ON DELETE CASCADE,
  IdAccessory INTEGER NOT NULL REFERENCES Accessories(IdAccessory) ON DELETE CASCADE,
  PRIMARY KEY (IdProjector, IdAccessory));
