-- Rows for the catalog query and frame and accessory choice tests, on top of
-- base_tables, series, projectors_v1, lenses_v1, relations_v1 and frames_v1.
DELETE FROM Brands;
DELETE FROM Projectors;
DELETE FROM Lenses;
DELETE FROM Relations;
DELETE FROM AccessoryType;
DELETE FROM FrameType;
DELETE FROM Accessories;
DELETE FROM AccessoryFrame;
DELETE FROM ProjectorAccessories;
DELETE FROM RelationAccessories;
DELETE FROM RelationAccessoryConflict;

-- Brand 3 has no projector; projector 5 names brand 99, which has no row.
INSERT INTO Brands VALUES (1, 'Aurora Lumen'), (2, 'Zephyr Optics'), (3, 'Borealis'), (4, 'aurora'),
  (5, 'Étoile');

INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName,
    StackMaxWNF, StackHeightWNF, IdChipTechnology, ChipSizeD, ChipSizeL, IdLampType, LumensNormalISO,
    LumensNormalANSI, LumensEcoISO, LumensEcoANSI, ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220,
    PowerStrike220, HasQuadPixelDrive, RefreshRate, ContrastRatio, VInclination, HInclination, IdChassisColor,
    IdLensMounting, IdSerie) VALUES
  (1, 1, 'Beam 200', 'B-200', 1920, 1080, 0.5, 0.2, 0.6, 'body_a', 3, 0.25, '1', 0.67, 0.8, '2', 5000, 4800,
    3500, 3400, 16, 9, 22.5, 900, 600, 1100, 1, 120, 20000, 5.5, 360, 2, 1, 1),
  (2, 2, 'Arc', 'A-2', 3840, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 4800, NULL,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 1, '', '', 1920, 1200, NULL, NULL, NULL, NULL, NULL, NULL, '', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (4, 1, 'Arc', 'A-1', 1920, 1080, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (5, 99, 'Ghost', 'G-5', 1280, 800, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (6, 5, 'Zen', 'Z-6', 1920, 1080, NULL, NULL, NULL, NULL, NULL, NULL, 'x1', NULL, NULL, '99999999999', NULL,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, 7, 7, 7),
  (7, 4, '', 'R-7', 1920, 1080, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- Lenses 10 and 12 share a model; 13 has none; 14's model does not build.
INSERT INTO Lenses (IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdLensType, MinFValue, MaxFValue) VALUES
  (10, 'LX-10', 'Zoom 10', 'lens_a', 1, 3.5, 1, 1.8, 2.4),
  (11, 'LX-11', 'Zoom 11', 'lens_b', 1, NULL, 2, NULL, NULL),
  (12, 'LX-12', '', 'lens_a', 1, NULL, NULL, NULL, NULL),
  (13, 'LX-13', 'Fixed', NULL, 1, NULL, NULL, NULL, NULL),
  (14, 'LX-14', 'Broken', 'lens_broken', 1, NULL, NULL, NULL, NULL),
  (15, 'LX-15', 'Tele', 'lens_c', 1, NULL, NULL, NULL, NULL);

-- Lenses 77 and 78 have no row. Projector 1's relation with lens 15 has an
-- infinite commercial side.
INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, IsDefault,
    PriorityLensesRange, LuminosityLossW, LuminosityLossT) VALUES
  (1, 10, 2.0, 1.2, 0, 1, 0.05, 0.07),
  (1, 11, 0.8, 1.2, 1, 0, NULL, NULL),
  (1, 12, 0, 0, 0, 2, NULL, NULL),
  (1, 13, NULL, NULL, 0, 3, NULL, NULL),
  (1, 14, 1.5, 1.5, 0, 4, NULL, NULL),
  (1, 15, 9e999, 3.0, 0, 5, NULL, NULL),
  (1, 77, 1.0, 2.0, 0, 6, NULL, NULL),
  (2, 10, 1.2, 2.0, 0, 0, NULL, NULL),
  (2, 78, 1.0, 1.5, 1, 1, NULL, NULL),
  (3, 10, 1.0, 1.5, 0, 0, NULL, NULL);

INSERT INTO AccessoryType VALUES (1, 'Frame'), (2, 'Filter'), (3, 'Mount'), (4, 'CAP'), (5, 'Cap'),
  (6, 'cap '), (7, 'caps');
INSERT INTO FrameType VALUES (1, 'Full frame'), (2, 'Half frame');

INSERT INTO Accessories VALUES
  (200, 'Rig', 'RG-1', 1, 1, 'rig_model', 3, 12.5),
  (201, 'Stack frame', 'SF-2', 1, 1, NULL, NULL, NULL),
  (202, '', 'HF-3', 1, 1, NULL, NULL, NULL),
  (203, '', '', 3, 1, NULL, NULL, NULL),
  (204, '', '', NULL, 1, NULL, NULL, NULL),
  (205, 'Lens cap', 'LC', 4, 1, 'cap_model', 1, 0.1),
  (206, 'Blue filter', 'BF', 2, 1, NULL, NULL, NULL),
  (207, 'Hood', 'HD', 2, 1, 'frame_proc', 99, NULL),
  (208, 'Caps box', 'CB', 7, 1, NULL, NULL, NULL),
  (209, 'Spare cap', 'SC', 6, 1, NULL, NULL, NULL),
  (210, '', 'Cap B', 5, 1, 'frame_broken', NULL, NULL),
  (211, 'Orphan frame', 'OF', 1, 1, NULL, NULL, NULL),
  (212, 'Odd conflict', 'OC', 2, 1, NULL, NULL, NULL),
  (213, 'Frame P', 'FP', 1, 1, 'frame_proc', NULL, NULL),
  (214, 'Frame B', 'FB', 1, 1, 'frame_broken', NULL, NULL),
  (215, 'Frame E', 'FE', 1, 1, 'frame_empty', NULL, NULL),
  (220, 'Relation strap', 'RS', 3, 1, NULL, NULL, NULL);

-- 216 has a frame row but no accessory row; 202's frame type has no row.
INSERT INTO AccessoryFrame VALUES (200, 1, 4, 2, 0.3), (201, 2, 2, NULL, NULL), (202, 9, NULL, NULL, NULL),
  (211, 1, 1, 1, 0.1), (213, 1, NULL, NULL, NULL), (214, 1, NULL, NULL, NULL), (215, 1, NULL, NULL, NULL),
  (216, 1, NULL, NULL, NULL);

-- Projector 1 lists 206 twice and accessory 300, which has no row.
INSERT INTO ProjectorAccessories VALUES (1, 200), (1, 201), (1, 202), (1, 203), (1, 204), (1, 205), (1, 206),
  (1, 206), (1, 207), (1, 208), (1, 209), (1, 210), (1, 212), (1, 213), (1, 214), (1, 215), (1, 300), (1, 216),
  (2, 201);
INSERT INTO RelationAccessories VALUES (1, 10, 220), (1, 10, 206), (1, 11, 207);
INSERT INTO RelationAccessoryConflict VALUES (1, 10, 200, 2), (1, 10, 206, 1), (1, 10, 207, 2), (1, 10, 212, 5),
  (1, 11, 205, 2);
